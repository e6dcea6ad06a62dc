#include "play/Trenderlimiter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Values a quarter, a half and three quarters of the way to the next sample, from the twelve
// samples around them: a windowed sinc (Blackman) at each of the three phases.
constexpr int kTaps = 12;
constexpr int kBefore = 5;  // taps at or before the frame: frames n-5 .. n+6

struct TPhases {
    std::array<std::array<float, kTaps>, 3> coef{};
    float gainBound = 1.0f;  // no estimate exceeds the largest sample around it times this
    TPhases() {
        const double pi = std::acos(-1.0);
        for (int p = 0; p < 3; ++p) {
            const double phase = (p + 1) / 4.0;
            double sum = 0;
            for (int k = 0; k < kTaps; ++k) {
                const double t = (k - kBefore) - phase;  // distance from the point, in samples
                const double sinc = std::sin(pi * t) / (pi * t);
                const double x = (t + kTaps / 2.0) / kTaps;  // 0..1 across the taps
                const double window = 0.42 - 0.5 * std::cos(2 * pi * x) + 0.08 * std::cos(4 * pi * x);
                coef[p][k] = static_cast<float>(sinc * window);
                sum += sinc * window;
            }
            float absSum = 0.0f;
            for (float& c : coef[p]) {
                c = static_cast<float>(c / sum);  // unity gain at low frequencies
                absSum += std::fabs(c);
            }
            gainBound = std::max(gainBound, absSum * 1.001f);
        }
    }
};

const TPhases& phases() {
    static const TPhases p;
    return p;
}

}  // namespace

TRenderLimiter::TRenderLimiter(double sampleRate, TTake take)
    : take_(std::move(take)),
      ceiling_(static_cast<float>(std::pow(10.0, kCeilingDb / 20.0))),
      release_(static_cast<float>(1.0 / (0.05 * sampleRate))) {}

float TRenderLimiter::sample(int64_t frame, int channel) const {
    if (frame < base_ || frame >= received_) return 0.0f;  // before the start, after the end
    return in_[static_cast<size_t>(2 * (frame - base_) + channel)];
}

float TRenderLimiter::requiredGain(int64_t frame) const {
    float around[2 * kTaps];
    for (int k = 0; k < kTaps; ++k) {
        around[2 * k] = sample(frame + k - kBefore, 0);
        around[2 * k + 1] = sample(frame + k - kBefore, 1);
    }
    float peak = std::max(std::fabs(around[2 * kBefore]), std::fabs(around[2 * kBefore + 1]));
    for (const auto& c : phases().coef) {
        float left = 0.0f, right = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            left += c[static_cast<size_t>(k)] * around[2 * k];
            right += c[static_cast<size_t>(k)] * around[2 * k + 1];
        }
        peak = std::max({peak, std::fabs(left), std::fabs(right)});
    }
    return peak > ceiling_ ? ceiling_ / peak : 1.0f;
}

// The largest sample of frames from..to (exclusive), both channels.
float TRenderLimiter::largest(int64_t from, int64_t to) const {
    from = std::max(from, base_);
    to = std::min(to, received_);
    float m = 0.0f;
    for (int64_t i = 2 * (from - base_); i < 2 * (to - base_); ++i) m = std::max(m, std::fabs(in_[static_cast<size_t>(i)]));
    return m;
}

bool TRenderLimiter::Push(const float* interleaved, int64_t frames) {
    in_.insert(in_.end(), interleaved, interleaved + 2 * frames);
    received_ += frames;
    return process(false);
}

bool TRenderLimiter::Flush() { return process(true); }

bool TRenderLimiter::process(bool flushing) {
    // The gain each frame needs, once the samples after it are in.
    int64_t reqEnd = base_ + static_cast<int64_t>(required_.size());
    const int64_t reqLimit = flushing ? received_ : received_ - (kTaps - kBefore);
    // Music well below the ceiling, block by block, needs no estimate between its samples.
    constexpr int64_t kBlock = 64;
    while (reqEnd < reqLimit) {
        const int64_t blockEnd = std::min(reqEnd + kBlock, reqLimit);
        if (largest(reqEnd - kBefore, blockEnd + kTaps - kBefore) * phases().gainBound <= ceiling_) {
            required_.insert(required_.end(), static_cast<size_t>(blockEnd - reqEnd), 1.0f);
            reqEnd = blockEnd;
            continue;
        }
        for (; reqEnd < blockEnd; ++reqEnd) {
            const float g = requiredGain(reqEnd);
            if (g < 1.0f) lastBelow_ = reqEnd;
            required_.push_back(g);
        }
    }
    // The least of those over each frame's lookahead.
    int64_t leastEnd = base_ + static_cast<int64_t>(least_.size());
    const int64_t leastLimit = flushing ? received_ : reqEnd - (kLookahead - 1);
    for (; leastEnd < leastLimit; ++leastEnd) {
        float least = 1.0f;
        if (lastBelow_ >= leastEnd) {
            const int64_t to = std::min(leastEnd + kLookahead, reqEnd);
            for (int64_t j = leastEnd; j < to; ++j) least = std::min(least, required_[static_cast<size_t>(j - base_)]);
        }
        least_.push_back(least);
    }
    // Each frame's gain: the mean of the lookahead minima of the kLookahead frames up to it (each
    // of which covers this frame, so the mean is at most what this frame needs), recovering no
    // faster than the release.
    out_.clear();
    const int64_t first = sent_;
    for (; sent_ < leastEnd; ++sent_) {
        const float leaving = sent_ - kLookahead >= 0 ? least_[static_cast<size_t>(sent_ - kLookahead - base_)] : 1.0f;
        sum_ += least_[static_cast<size_t>(sent_ - base_)] - leaving;
        const float average = std::min(1.0f, static_cast<float>(sum_ / kLookahead));
        gain_ = std::min(average, gain_ + (1.0f - gain_) * release_);
        if (average >= 1.0f && gain_ > 0.9999f) gain_ = 1.0f;  // within -0.001 dB: back to bit for bit
        const size_t at = static_cast<size_t>(2 * (sent_ - base_));
        if (gain_ < 1.0f) {
            ++limited_;
            out_.push_back(in_[at] * gain_);
            out_.push_back(in_[at + 1] * gain_);
        } else {
            out_.push_back(in_[at]);
            out_.push_back(in_[at + 1]);
        }
    }
    trim();
    return sent_ == first || take_(out_.data(), sent_ - first);
}

// Keeps what the next frames need: the lookahead minima of the last kLookahead frames sent, the
// required gains behind them and the samples around those.
void TRenderLimiter::trim() {
    const int64_t keep = sent_ - 2 * kLookahead - kTaps;
    if (keep - base_ < 16384) return;
    const auto drop = static_cast<size_t>(keep - base_);
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
    required_.erase(required_.begin(), required_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, required_.size())));
    least_.erase(least_.begin(), least_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, least_.size())));
    base_ = keep;
}
