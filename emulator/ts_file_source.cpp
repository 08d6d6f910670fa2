/*
 * Simulates the bytes the box's channel B delivers from a looped file. Caller time is turned into
 * a count of arriving bytes, those bytes are generated from the file with inserted bytes and
 * damaged sync bytes spliced in, and the result lands in a fixed-size ring that reads take from.
 * Every public call takes the mutex. Available, read, purge and setStopped first run update, which
 * moves time on from lastUs_, so arrivals up to the given time are settled before the call acts.
 * streamPos_ counts every byte that left the box, whether queued, pushed out or discarded, so
 * fault positions stay fixed in the stream whatever the reads do.
 */
#include "emulator/ts_file_source.h"

#include "emulator/read_file.h"

#include <algorithm>
#include <cstring>

namespace emu {
namespace {

constexpr uint8_t InsertedByte = 0xB8;  // never a sync byte
// Written over a 0x47 found at a file packet start inside a loseSync range.
constexpr uint8_t LostSyncByte = 0x00;
constexpr uint64_t PacketSize = 188;

}  // namespace

TsFileSource::TsFileSource(std::vector<uint8_t> stream, uint64_t bytesPerSecond, uint64_t startUs)
    : file_(std::move(stream)),
      rate_(std::clamp<uint64_t>(bytesPerSecond, 1, ChannelBMaxByteRate)),
      lastUs_(startUs),
      queue_(ChannelBQueueBytes) {
    // Without bytes, produce would take a remainder by a zero file size. fromFile rejects an empty
    // file, so only direct construction reaches this filler.
    if (file_.empty())
        file_.assign(PacketSize, 0xFF);  // nothing to play: the box sends filler
}

std::unique_ptr<TsFileSource> TsFileSource::fromFile(const std::string& path, uint64_t bytesPerSecond,
                                                     uint64_t startUs, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, TsFileLimit, bytes, error)) {
        error = "transport-stream file: " + error;
        return nullptr;
    }
    if (bytes.empty()) {
        error = "the transport-stream file " + path + " is empty";
        return nullptr;
    }
    return std::make_unique<TsFileSource>(std::move(bytes), bytesPerSecond, startUs);
}

// ------------------------------------------------------------------ arrivals

uint64_t TsFileSource::arrivalsBetween(uint64_t fromUs, uint64_t toUs) {
    // Walks [fromUs, toUs) in pieces: each pass either covers the rest of the window holding t, or
    // runs at the plain rate up to the next window start, so t grows every pass and the loop ends.
    // Where windows overlap, the first one added that holds t decides.
    uint64_t total = 0;
    uint64_t t = fromUs;
    while (t < toUs) {
        const Window* inside = nullptr;
        uint64_t nextStart = toUs;
        for (const Window& w : windows_) {
            if (w.fromUs <= t && t < w.untilUs) {
                inside = &w;
                break;
            }
            if (w.fromUs > t)
                nextStart = std::min(nextStart, w.fromUs);
        }
        if (inside) {
            const uint64_t end = std::min(toUs, inside->untilUs);
            if (inside->burstBytes > 0) {
                // Bursts at fromUs + k * period, k >= 1, that fall in (t, end].
                const uint64_t before = (t - inside->fromUs) / inside->periodUs;
                const uint64_t upTo = (end - inside->fromUs) / inside->periodUs;
                total += (upTo - before) * inside->burstBytes;
            }
            // credit_ is untouched inside a window, so a fraction of a byte carries across it.
            t = end;
        } else {
            // Outside windows, bytes accrue as rate times microseconds, counting only on-air
            // microseconds when onAir_ is set, and credit_ keeps the remainder below one byte.
            // Example: at 250,000 B/s, 3 µs give 750,000 and no byte; 3 more give 1,500,000, which
            // is one byte with 500,000 left.
            credit_ += rate_ * (onAir_ ? onAir_(t, nextStart) : nextStart - t);
            total += credit_ / 1'000'000;
            credit_ %= 1'000'000;
            t = nextStart;
        }
    }
    return total;
}

void TsFileSource::update(uint64_t nowUs) {
    if (nowUs <= lastUs_)
        return;
    const uint64_t from = lastUs_;
    // lastUs_ moves even when no whole byte arrives; the fraction waits in credit_ instead of
    // being counted again.
    lastUs_ = nowUs;
    const uint64_t arrivals = arrivalsBetween(from, nowUs);
    if (arrivals == 0)
        return;
    // While stopped or unplugged, arrivals are still generated and only discarded, so the stream
    // later resumes where it would have been. The unplug test uses nowUs for the whole interval.
    if (stopped_ || nowUs >= unplugUs_) {
        produce(nullptr, arrivals);
        lost_ += arrivals;
        return;
    }
    enqueue(arrivals);
}

// The new bytes are written by produce straight into the ring, in at most two runs around the
// wrap.
void TsFileSource::enqueue(uint64_t count) {
    const size_t capacity = queue_.size();
    if (count >= capacity) {
        // Everything queued and the first arrivals are pushed out by the last `capacity` bytes.
        lost_ += size_ + (count - capacity);
        // These arrivals would be overwritten anyway, so they are skipped without copying, and the
        // queue restarts empty.
        produce(nullptr, count - capacity);
        head_ = 0;
        size_ = 0;
        count = capacity;
    } else if (size_ + count > capacity) {
        // Example: capacity 8, head 6, size 5 and count 4 give drop 1, so head becomes 7 and size
        // 4; the new bytes then fill slots 3 to 6.
        const size_t drop = size_ + count - capacity;
        head_ = (head_ + drop) % capacity;
        size_ -= drop;
        lost_ += drop;
    }
    while (count > 0) {
        const size_t tail = (head_ + size_) % capacity;
        const size_t n = std::min<uint64_t>(count, capacity - tail);
        produce(queue_.data() + tail, n);
        size_ += n;
        count -= n;
    }
}

// ------------------------------------------------------------------ the stream

void TsFileSource::produce(uint8_t* destination, uint64_t count) {
    const uint64_t fileSize = file_.size();
    while (count > 0) {
        // A call may end partway through an insertion; insertionDone_ lets the next call resume
        // it.
        if (nextInsertion_ < insertions_.size() && insertions_[nextInsertion_].atByte <= streamPos_) {
            const Insertion& ins = insertions_[nextInsertion_];
            const uint64_t n = std::min<uint64_t>(count, ins.count - insertionDone_);
            if (destination) {
                std::memset(destination, InsertedByte, n);
                destination += n;
            }
            insertionDone_ += n;
            streamPos_ += n;
            count -= n;
            if (insertionDone_ == ins.count) {
                ++nextInsertion_;
                insertionDone_ = 0;
            }
            continue;
        }
        // File bytes run at most to the file's end and to the next insertion's position, so an
        // insertion starts exactly at its stream byte. n is at least 1 here because the insertion
        // test above failed.
        uint64_t n = std::min(count, fileSize - filePos_);
        if (nextInsertion_ < insertions_.size())
            n = std::min(n, insertions_[nextInsertion_].atByte - streamPos_);
        if (destination) {
            std::memcpy(destination, file_.data() + filePos_, n);
            // Sync loss is applied only to bytes that are kept.
            for (const auto& [from, to] : syncLoss_) {
                if (to <= streamPos_ || from >= streamPos_ + n)
                    continue;
                // Packet starts of the file within the overlap lose their sync byte.
                const uint64_t first = std::max(from, streamPos_) - streamPos_;
                const uint64_t last = std::min(to, streamPos_ + n) - streamPos_;
                // k is the first offset whose file position is a multiple of 188, a packet start
                // of the file rather than of the stream, so inserted bytes do not shift it.
                // Example: filePos_ 180 and first 0 give remainder 180 and k = 8, which is file
                // byte 188.
                uint64_t k = first + (PacketSize - (filePos_ + first) % PacketSize) % PacketSize;
                for (; k < last; k += PacketSize)
                    if (destination[k] == 0x47)
                        destination[k] = LostSyncByte;
            }
            destination += n;
        }
        // After the file's last byte filePos_ returns to 0, and packet starts count from there
        // again even when the size is not a multiple of 188.
        filePos_ = (filePos_ + n) % fileSize;
        streamPos_ += n;
        count -= n;
    }
}

// ------------------------------------------------------------------ channel B

uint32_t TsFileSource::available(uint64_t nowUs) {
    std::lock_guard lock(mutex_);
    update(nowUs);
    return static_cast<uint32_t>(std::min<size_t>(size_, UINT32_MAX));
}

uint32_t TsFileSource::read(uint8_t* destination, uint32_t count, uint64_t nowUs) {
    std::lock_guard lock(mutex_);
    update(nowUs);
    // A read takes whatever is queued, up to count, and never waits.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, size_));
    const size_t capacity = queue_.size();
    uint32_t done = 0;
    while (done < n) {
        const size_t run = std::min<size_t>(n - done, capacity - head_);
        std::memcpy(destination + done, queue_.data() + head_, run);
        // The tap sees each contiguous run in queue order before head_ passes it; a wrap gives two
        // calls.
        if (tap_)
            tap_(queue_.data() + head_, static_cast<uint32_t>(run));
        head_ = (head_ + run) % capacity;
        size_ -= run;
        done += static_cast<uint32_t>(run);
    }
    read_ += n;
    return n;
}

void TsFileSource::purge(uint64_t nowUs) {
    std::lock_guard lock(mutex_);
    // Settling first means bytes that arrived up to nowUs are purged and counted lost too.
    update(nowUs);
    lost_ += size_;
    head_ = 0;
    size_ = 0;
}

void TsFileSource::setStopped(bool stopped, uint64_t nowUs) {
    std::lock_guard lock(mutex_);
    // Arrivals up to nowUs are judged under the old state before the flag changes.
    update(nowUs);
    stopped_ = stopped;
}

bool TsFileSource::unplugged(uint64_t nowUs) const {
    std::lock_guard lock(mutex_);
    // Unlike the other channel-B calls, this one settles no arrivals.
    return nowUs >= unplugUs_;
}

// ------------------------------------------------------------------ faults

void TsFileSource::insertBytes(uint64_t atByte, uint32_t count) {
    if (count == 0)
        return;
    std::lock_guard lock(mutex_);
    // A position already passed becomes the current one, so the bytes go out next.
    atByte = std::max(atByte, streamPos_);
    // Insertions not yet begun stay sorted; one in progress keeps its place.
    const auto begin = insertions_.begin() + static_cast<std::ptrdiff_t>(nextInsertion_ + (insertionDone_ > 0 ? 1 : 0));
    const auto at = std::upper_bound(begin, insertions_.end(), atByte,
                                     [](uint64_t pos, const Insertion& i) { return pos < i.atByte; });
    insertions_.insert(at, Insertion{atByte, count});
}

void TsFileSource::loseSync(uint64_t atByte, uint64_t count) {
    std::lock_guard lock(mutex_);
    syncLoss_.emplace_back(atByte, atByte + count);
}

void TsFileSource::shortReads(uint64_t fromUs, uint64_t untilUs, uint32_t burstBytes, uint64_t periodUs) {
    std::lock_guard lock(mutex_);
    // Both values are raised to at least 1: period 0 would divide by zero in arrivalsBetween, and
    // burst 0 would make the window a stall.
    windows_.push_back(Window{fromUs, untilUs, std::max<uint32_t>(burstBytes, 1), std::max<uint64_t>(periodUs, 1)});
}

void TsFileSource::stall(uint64_t fromUs, uint64_t untilUs) {
    std::lock_guard lock(mutex_);
    windows_.push_back(Window{fromUs, untilUs, 0, 1});
}

void TsFileSource::unplugAt(uint64_t atUs) {
    std::lock_guard lock(mutex_);
    unplugUs_ = atUs;
}

void TsFileSource::setOnAir(std::function<uint64_t(uint64_t, uint64_t)> onAirUs) {
    std::lock_guard lock(mutex_);
    onAir_ = std::move(onAirUs);
}

void TsFileSource::setQueueCapacity(uint32_t bytes) {
    std::lock_guard lock(mutex_);
    // A capacity of 0 becomes 1 because the ring takes remainders by its size. No update runs
    // here, so arrivals since the last call go into the new ring at the next one.
    queue_.assign(std::max<uint32_t>(bytes, 1), 0);
    lost_ += size_;
    head_ = 0;
    size_ = 0;
}

uint64_t TsFileSource::sentBytes() const {
    std::lock_guard lock(mutex_);
    return streamPos_;
}

uint64_t TsFileSource::lostBytes() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

uint64_t TsFileSource::readBytes() const {
    std::lock_guard lock(mutex_);
    return read_;
}

void TsFileSource::setReadTap(std::function<void(const uint8_t*, uint32_t)> tap) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

}  // namespace emu
