// SPDX-License-Identifier: GPL-3.0-or-later
#include "loudness/loudness.h"

#include <ebur128.h>
#include <fcntl.h>
#include <mpg123.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace tavrin {
namespace {

// libmpg123 before 1.27 wants mpg123_init() once per process; later versions ignore it.
void InitDecoderOnce() {
    static const int once = [] { return mpg123_init(); }();
    (void)once;
}

struct DecoderDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

struct MeterDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

TrackLoudness Failed(std::string why) {
    TrackLoudness r;
    r.error = std::move(why);
    return r;
}

ebur128_state* NewMeter(int channels, long rate, bool truePeak) {
    const int mode =
        EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK);
    return ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate), mode);
}

} // namespace

TrackLoudness MeasureFile(const std::string& path, const LoudnessOptions& options,
                          const std::atomic<bool>* stop) {
    InitDecoderOnce();
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return Failed(std::string("cannot open the file: ") + std::strerror(errno));
    int err = MPG123_OK;
    Decoder dec(mpg123_new(nullptr, &err));
    if (!dec)
        return Failed(std::string("cannot start the MPEG decoder: ") + mpg123_plain_strerror(err));
    // Floating point output at the stream's own rate and channels, no messages on stderr;
    // the encoder's delay and padding (LAME/Xing header) are left out as players leave them.
    mpg123_param(dec.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.);
    mpg123_format_none(dec.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(dec.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_fd(dec.get(), file.fd) != MPG123_OK)
        return Failed(std::string("cannot decode the MPEG audio: ") + mpg123_strerror(dec.get()));

    std::unique_ptr<ebur128_state, MeterDeleter> meter;
    long rate = 0;
    int channels = 0;
    std::vector<unsigned char> buffer(64 * 1024);
    bool any = false;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return Failed("stopped");
        size_t got = 0;
        err = mpg123_read(dec.get(), buffer.data(), buffer.size(), &got);
        if (err == MPG123_NEW_FORMAT) {
            int encoding = 0;
            long newRate = 0;
            int newChannels = 0;
            mpg123_getformat(dec.get(), &newRate, &newChannels, &encoding);
            if (encoding != MPG123_ENC_FLOAT_32 || newChannels < 1 || newChannels > 2)
                return Failed("cannot decode the MPEG audio: unexpected output format");
            if (!meter) {
                meter.reset(NewMeter(newChannels, newRate, options.truePeak));
                if (!meter)
                    return Failed("cannot measure the loudness: out of memory");
            } else if (newRate != rate || newChannels != channels) {
                // libebur128 starts again on new parameters: what was measured would be lost.
                return Failed("cannot measure the loudness: the stream changes its sample rate "
                              "or channels");
            }
            rate = newRate;
            channels = newChannels;
        } else if (err != MPG123_OK && err != MPG123_DONE) {
            return Failed(std::string("cannot decode the MPEG audio: ") +
                          mpg123_strerror(dec.get()));
        }
        if (got > 0 && meter) {
            const size_t frames = got / (sizeof(float) * static_cast<size_t>(channels));
            if (frames > 0) {
                any = true;
                if (ebur128_add_frames_float(meter.get(),
                                             reinterpret_cast<const float*>(buffer.data()),
                                             frames) != EBUR128_SUCCESS)
                    return Failed("cannot measure the loudness: out of memory");
            }
        }
        if (err == MPG123_DONE)
            break;
    }
    if (!any || !meter)
        return Failed("no MPEG audio to measure");

    TrackLoudness r;
    double loudness = 0;
    if (ebur128_loudness_global(meter.get(), &loudness) != EBUR128_SUCCESS)
        return Failed("cannot measure the loudness");
    if (!std::isfinite(loudness))
        return Failed("the audio is silent: it has no loudness to level");
    double peak = 0;
    for (int ch = 0; ch < channels; ++ch) {
        double p = 0;
        const int got = options.truePeak
                            ? ebur128_true_peak(meter.get(), static_cast<unsigned>(ch), &p)
                            : ebur128_sample_peak(meter.get(), static_cast<unsigned>(ch), &p);
        if (got == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    r.measured = true;
    r.loudness = loudness;
    r.peak = peak;
    r.state = std::shared_ptr<void>(meter.release(), [](void* p) {
        auto* st = static_cast<ebur128_state*>(p);
        ebur128_destroy(&st);
    });
    return r;
}

int LoudnessThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::vector<TrackLoudness> MeasureFiles(const std::vector<std::string>& paths,
                                        const LoudnessOptions& options,
                                        const std::function<bool(int done)>& tick, int threads) {
    std::vector<TrackLoudness> results(paths.size());
    if (paths.empty())
        return results;
    const int workers = std::max(
        1, std::min(threads > 0 ? threads : LoudnessThreads(), static_cast<int>(paths.size())));
    std::atomic<bool> stop{false};
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    int running = workers;
    auto work = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= paths.size())
                break;
            TrackLoudness r =
                stop.load() ? Failed("stopped") : MeasureFile(paths[i], options, &stop);
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(r);
            ++done;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are do the work
        }
    }
    if (pool.empty()) {
        std::lock_guard<std::mutex> lock(mutex);
        running = 0;
    } else {
        std::lock_guard<std::mutex> lock(mutex);
        running -= workers - static_cast<int>(pool.size());
    }
    if (pool.empty())
        work(); // measured on this thread alone
    {
        std::unique_lock<std::mutex> lock(mutex);
        int told = -1;
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(50));
            if (tick && !stop.load()) {
                const int now = done;
                lock.unlock();
                const bool goOn = tick(now);
                lock.lock();
                told = now;
                if (!goOn)
                    stop.store(true);
            }
        }
        if (tick && told != done && !stop.load()) {
            const int now = done;
            lock.unlock();
            tick(now);
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    return results;
}

AlbumLoudness MeasureAlbum(const std::vector<const TrackLoudness*>& tracks) {
    AlbumLoudness album;
    std::vector<ebur128_state*> states;
    for (const TrackLoudness* t : tracks) {
        if (!t || !t->measured || !t->state)
            continue;
        states.push_back(static_cast<ebur128_state*>(t->state.get()));
        album.peak = std::max(album.peak, t->peak);
    }
    if (states.empty())
        return album;
    double loudness = 0;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &loudness) !=
            EBUR128_SUCCESS ||
        !std::isfinite(loudness))
        return album;
    album.measured = true;
    album.loudness = loudness;
    return album;
}

std::string GainText(double gain) {
    double rounded = std::round(gain * 100.0) / 100.0;
    if (rounded == 0)
        rounded = 0; // never "-0.00"
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dB", rounded);
    return text;
}

std::string PeakText(double peak) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", std::max(0.0, peak));
    return text;
}

} // namespace tavrin
