/*
 * Sends MIDI through an ALSA sequencer client that is opened for output only and in nonblocking
 * mode. Open creates the client and a port that others can subscribe to. It then connects that
 * port to the given address, or to a port that findWritablePort picks, and prepares a
 * byte-to-event encoder. ShortMsg encodes the packed bytes into an event and LongMsg wraps a
 * SysEx; both go through output, which waits with poll while the kernel queue is full. One mutex
 * guards all state, a non-null seq_ means open, and closeLocked expects the caller to hold the
 * lock.
 */
#include "platform/Tmidisinkalsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::string portText(int client, int port) { return std::to_string(client) + ":" + std::to_string(port); }

// How long a short message may wait for room in a full kernel queue before it is dropped.
constexpr std::chrono::milliseconds kShortMsgWait{100};

}  // namespace

TAlsaSink::TAlsaSink() = default;

TAlsaSink::TAlsaSink(std::string address) : address_(std::move(address)) {}

TAlsaSink::~TAlsaSink() { Close(); }

bool TAlsaSink::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seq_ != nullptr;
}

bool TAlsaSink::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Opening again keeps the existing connection and leaves lastError_ as it was.
    if (seq_) return true;
    lastError_.clear();

    // Without /dev/snd alsa-lib would print its own complaint; the caller reports the failure.
    snd_lib_error_set_handler(quietAlsa);
    // SND_SEQ_NONBLOCK makes a write to a full queue return -EAGAIN instead of blocking, which
    // lets output() keep its deadline while it holds the mutex.
    int rc = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (rc < 0) {
        // Keeps seq_ null after a failed open, so IsOpen stays false and closeLocked will not
        // close a handle that never opened.
        seq_ = nullptr;
        lastError_ = std::string("cannot open the ALSA sequencer: ") + snd_strerror(rc);
        return false;
    }
    snd_seq_set_client_name(seq_, "Quintavard");
    // READ and SUBS_READ let other ports subscribe to this one; events are sent to subscribers, so
    // the connection made below is what carries them.
    port_ = snd_seq_create_simple_port(seq_, "Quintavard out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0) {
        lastError_ = std::string("cannot create an ALSA sequencer port: ") + snd_strerror(port_);
        // closeLocked leaves lastError_ alone, so the message set just before it survives the
        // cleanup.
        closeLocked();
        return false;
    }

    int client = -1;
    int port = -1;
    if (!address_.empty()) {
        snd_seq_addr_t addr;
        if (snd_seq_parse_address(seq_, &addr, address_.c_str()) < 0) {
            lastError_ = "no ALSA sequencer port " + address_;
            closeLocked();
            return false;
        }
        client = addr.client;
        port = addr.port;
    } else if (!findWritablePort(&client, &port)) {
        lastError_ = "no ALSA sequencer port accepts MIDI output";
        closeLocked();
        return false;
    }
    // Subscribes the target port to port_; from then on events sent to subscribers reach it.
    rc = snd_seq_connect_to(seq_, port_, client, port);
    if (rc < 0) {
        lastError_ = "cannot connect to ALSA sequencer port " + portText(client, port) + ": " + snd_strerror(rc);
        closeLocked();
        return false;
    }
    connectedTo_ = portText(client, port);
    snd_seq_client_info_t* info;
    snd_seq_client_info_alloca(&info);
    // The client name is only decoration: "128:0" becomes for example "128:0 (FLUID Synth)", and
    // stays bare if the lookup fails.
    if (snd_seq_get_any_client_info(seq_, client, info) == 0) {
        connectedTo_ += std::string(" (") + snd_seq_client_info_get_name(info) + ")";
    }

    // The encoder is created last, so every earlier failure path leaves encoder_ null.
    snd_midi_event_new(16, &encoder_);
    snd_midi_event_no_status(encoder_, 1);
    return true;
}

// Walks the clients in the order the sequencer reports them, starting from -1, and skips this
// client and the system client. It returns the first port that has both WRITE and SUBS_WRITE and
// is not NO_EXPORT. Ports of a client named "Midi Through" are only remembered, the first one
// found, and are used when nothing else qualifies. Example: with 14 "Midi Through":0 and 128
// "FLUID Synth":0 the answer is 128:0; with only client 14 it is 14:0.
bool TAlsaSink::findWritablePort(int* client, int* port) {
    const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const int self = snd_seq_client_id(seq_);
    snd_seq_client_info_t* cinfo;
    snd_seq_port_info_t* pinfo;
    snd_seq_client_info_alloca(&cinfo);
    snd_seq_port_info_alloca(&pinfo);
    bool haveThrough = false;
    int throughClient = -1;
    int throughPort = -1;
    snd_seq_client_info_set_client(cinfo, -1);
    while (snd_seq_query_next_client(seq_, cinfo) >= 0) {
        const int c = snd_seq_client_info_get_client(cinfo);
        if (c == self || c == SND_SEQ_CLIENT_SYSTEM) continue;
        const std::string name = snd_seq_client_info_get_name(cinfo);
        snd_seq_port_info_set_client(pinfo, c);
        snd_seq_port_info_set_port(pinfo, -1);
        while (snd_seq_query_next_port(seq_, pinfo) >= 0) {
            const unsigned cap = snd_seq_port_info_get_capability(pinfo);
            if ((cap & wanted) != wanted || (cap & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            const int p = snd_seq_port_info_get_port(pinfo);
            if (name == "Midi Through") {
                if (!haveThrough) {
                    haveThrough = true;
                    throughClient = c;
                    throughPort = p;
                }
                continue;
            }
            *client = c;
            *port = p;
            return true;
        }
    }
    if (!haveThrough) return false;
    *client = throughClient;
    *port = throughPort;
    return true;
}

void TAlsaSink::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
}

// Caller holds mutex_. The encoder is freed first. Output is drained before the client closes so
// pending events are flushed.
void TAlsaSink::closeLocked() {
    if (encoder_) snd_midi_event_free(encoder_);
    encoder_ = nullptr;
    if (seq_) {
        snd_seq_drain_output(seq_);
        snd_seq_close(seq_);
    }
    seq_ = nullptr;
    port_ = -1;
    connectedTo_.clear();
}

// Runs under the caller's lock, so while one send waits for room, other senders wait too. Events
// go directly to all subscribers, bypassing any queue. On -EAGAIN it polls for POLLOUT until the
// deadline; any other error gives Failed. Example: a 100 ms timeout after 30 ms of a full queue
// polls for at most the 70 ms left.
TMidiSink::LongResult TAlsaSink::output(snd_seq_event* ev, std::chrono::milliseconds timeout) {
    snd_seq_ev_set_source(ev, port_);
    snd_seq_ev_set_subs(ev);
    snd_seq_ev_set_direct(ev);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int rc = snd_seq_event_output_direct(seq_, ev);
        if (rc >= 0) return LongResult::Sent;
        if (rc != -EAGAIN) return LongResult::Failed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With a zero timeout, a full queue gives TimedOut after a single attempt.
        if (left.count() <= 0) return LongResult::TimedOut;
        std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLOUT)));
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLOUT);
        ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    }
}

void TAlsaSink::ShortMsg(uint32_t packed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seq_) return;
    uint8_t bytes[3];
    const std::size_t n = ShortMsgBytes(packed, bytes);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_midi_event_reset_encode(encoder_);
    // A result of 0 or less, or an event of type NONE, means the bytes did not make a complete
    // event, so nothing is sent. The result of output is ignored, so a short message that times
    // out is silently lost.
    if (snd_midi_event_encode(encoder_, bytes, static_cast<long>(n), &ev) <= 0 || ev.type == SND_SEQ_EVENT_NONE) return;
    output(&ev, kShortMsgWait);
}

TMidiSink::LongResult TAlsaSink::LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!seq_) return LongResult::NotOpen;
    // Only a framed SysEx is passed on: {F0, F7} is accepted, while {F0} or {F0, 43} gives Failed.
    if (length < 2 || data[0] != 0xF0 || data[length - 1] != 0xF7) return LongResult::Failed;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // The event points at the caller's bytes; output writes them before LongMsg returns.
    snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(length), const_cast<uint8_t*>(data));
    return output(&ev, timeout);
}

std::string TAlsaSink::Name() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Examples: "ALSA sequencer" or "ALSA sequencer 20:0" before connecting, and "ALSA sequencer
    // to 128:0 (FLUID Synth)" after.
    if (connectedTo_.empty()) return address_.empty() ? "ALSA sequencer" : "ALSA sequencer " + address_;
    return "ALSA sequencer to " + connectedTo_;
}
