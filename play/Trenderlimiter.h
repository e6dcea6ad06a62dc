#pragma once
// The offline render's safety limiter: keeps the true peak of the stereo output (the peak between
// samples as well as at them, estimated at four times the sample rate) at or below its ceiling.
// Below the ceiling it changes nothing, bit for bit. Above it the gain falls over the lookahead
// before the peak, so that it is already down when the peak comes, and recovers over about
// 50 ms. It holds back a little more than kLookahead frames and hands every frame on at its own
// place (the output is not delayed); Flush hands on the last ones.
#include <cstdint>
#include <functional>
#include <vector>

class TRenderLimiter {
public:
    // -1 dBFS less a margin for the estimate's error and the output's quantisation.
    static constexpr double kCeilingDb = -1.3;
    static constexpr int kLookahead = 64;

    // Takes the limited frames (stereo interleaved); false stops the render.
    using TTake = std::function<bool(const float* interleaved, int64_t frames)>;

    TRenderLimiter(double sampleRate, TTake take);

    // Stereo interleaved frames in; false when `take` answered false.
    bool Push(const float* interleaved, int64_t frames);
    // Hands on the frames held back.
    bool Flush();
    // Frames handed on with a gain below 1.
    int64_t LimitedFrames() const { return limited_; }

private:
    bool process(bool flushing);
    float sample(int64_t frame, int channel) const;
    float requiredGain(int64_t frame) const;
    float largest(int64_t from, int64_t to) const;
    void trim();

    TTake take_;
    float ceiling_;
    float release_;  // per frame, the share of the distance back to 1

    // Frames from base_ on: the input, the gain each needs, the least of those over its lookahead.
    int64_t base_ = 0;
    std::vector<float> in_;
    std::vector<float> required_;
    std::vector<float> least_;
    int64_t received_ = 0;
    int64_t sent_ = 0;
    int64_t lastBelow_ = -1;  // the last frame whose required gain is below 1
    double sum_ = kLookahead;  // of least_ over the kLookahead frames up to the one being sent
    float gain_ = 1.0f;
    int64_t limited_ = 0;
    std::vector<float> out_;
};
