#include "ArcThreads.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "Platform.h"

namespace kvadrix {

namespace {

// Moves composed records down over the unused part of the gaps before them.
char* moveDown(char* to, const char* from, std::size_t size) {
    if (to != from) std::memmove(to, from, size);
    return to + size;
}

}  // namespace

ArcThreads::ArcThreads(unsigned workers, ByteSink& sink)
    : sink_(sink),
      workerCount_(std::clamp(workers, 1u, kMostWorkers)),
      batches_(workerCount_ + 3),
      bytes_(std::make_unique_for_overwrite<char[]>(batches_.size() * kBatchSize)),
      pieces_(std::make_unique_for_overwrite<Piece[]>(batches_.size() * kPiecesPerBatch)) {
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        batches_[i].bytes = bytes_.get() + i * kBatchSize;
        batches_[i].pieces = pieces_.get() + i * kPiecesPerBatch;
    }
    threads_.reserve(workerCount_);
}

ArcThreads::~ArcThreads() { stop(); }

// At the first batch with an arc that is not the last: every other batch's
// memory is touched, and the workers start. Where none can be started, the conversion's own
// thread formats the batches.
void ArcThreads::startWorkers() {
    started_ = true;
    for (Batch& batch : batches_) {
        if (&batch == &slot(handedOver_)) continue;  // in use
        std::memset(batch.bytes, 0, kBatchSize);
        std::fill_n(batch.pieces, kPiecesPerBatch, Piece{});
    }
    // The threads take no signal: handlers run where the dialogue runs.
    platform::EndingEventsHeld held(platform::EndingEventsHeld::kAll);
    try {
        while (threads_.size() < workerCount_) threads_.emplace_back(&ArcThreads::work, this);
    } catch (const std::system_error&) {
        // The workers started so far take the batches; with none, handOver formats them.
    }
}

void ArcThreads::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    handed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void ArcThreads::addPiece(const ArcSweep& piece, long steps, std::size_t at, std::size_t end) {
    Batch& batch = slot(handedOver_);
    batch.pieces[batch.pieceCount++] = {piece, steps, at, end};
}

char* ArcThreads::handOver(std::size_t used) { return handOver(used, true); }

// An output that fits one batch is formatted on the conversion's thread:
// starting threads for it would take longer.
void ArcThreads::finish(std::size_t used) {
    handOver(used, false);
    drain();
}

char* ArcThreads::handOver(std::size_t used, bool more) {
    Batch& composed = slot(handedOver_);
    composed.used = used;
    if (composed.pieceCount > 0 && more && !started_) startWorkers();
    std::unique_lock lock(mutex_);
    if (written_ == handedOver_ && (composed.pieceCount == 0 || threads_.empty())) {
        // Nothing before it is still to write, and no arc in it or no
        // worker to take it: it goes to the output from here, as on one
        // thread, and the same batch is composed next.
        lock.unlock();
        PointText points;
        format(composed, points);
        if (!failed() && composed.length > 0 && !sink_.write(composed.bytes, composed.length)) {
            failed_.store(true);
        }
        composed.pieceCount = 0;
        return composed.bytes;
    }
    ++handedOver_;
    wakeForBacklog();
    // With every batch in flight, the conversion waits until half of them
    // are written: woken once for several batches.
    if (handedOver_ - written_ == batches_.size()) waitUntilWritten(lock, handedOver_ - batches_.size() / 2);
    return batch();
}

void ArcThreads::drain() {
    std::unique_lock lock(mutex_);
    waitUntilWritten(lock, handedOver_);
}

void ArcThreads::waitUntilWritten(std::unique_lock<std::mutex>& lock, std::size_t count) {
    wakeAt_ = count;
    freed_.wait(lock, [this, count] { return written_ >= count; });
    wakeAt_ = 0;
}

// The points of each piece go where its gap begins, less what the gaps
// before it left unused; the records between the gaps move down after them.
void ArcThreads::format(Batch& batch, PointText& points) {
    if (failed()) {
        batch.length = 0;
        return;
    }
    char* bytes = batch.bytes;
    char* out = bytes;
    std::size_t kept = 0;  // the composed bytes from here on are yet to be moved down to `out`
    for (std::size_t i = 0; i < batch.pieceCount; ++i) {
        Piece& piece = batch.pieces[i];
        out = moveDown(out, bytes + kept, piece.at - kept);
        ArcSweep& sweep = piece.sweep;
        double x = 0, y = 0;
        for (long step = 0; step < piece.steps && sweep.remaining > 0; ++step) {
            if (sweep.next(x, y)) out = points.write(out, PointText::kGoto, x, y, sweep.z);
        }
        kept = piece.end;
    }
    out = moveDown(out, bytes + kept, batch.used - kept);
    batch.length = std::size_t(out - bytes);
}

// Every worker that is formatting takes the next batch when it is done, so a
// waiting one is woken only for batches beyond those: the fewer wakes, the
// better.
void ArcThreads::wakeForBacklog() {
    if (idleWorkers_ > 0 && handedOver_ - taken_ > formatting_) handed_.notify_one();
}

void ArcThreads::work() {
    PointText points;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (taken_ == handedOver_) {
            if (stopping_) return;  // and every batch taken
            ++idleWorkers_;
            handed_.wait(lock, [this] { return taken_ != handedOver_ || stopping_; });
            --idleWorkers_;
            continue;
        }
        Batch& batch = slot(taken_++);
        ++formatting_;
        wakeForBacklog();
        lock.unlock();
        format(batch, points);
        lock.lock();
        --formatting_;
        batch.formatted = true;
        writeReady(lock);
    }
}

// The batches formatted next in order go to the output from this worker,
// unless another one is writing them already: that one writes these too.
void ArcThreads::writeReady(std::unique_lock<std::mutex>& lock) {
    if (writing_) return;
    writing_ = true;
    wakeForBacklog();  // this worker may write for a while
    while (written_ != handedOver_ && slot(written_).formatted) {
        Batch& batch = slot(written_);
        lock.unlock();
        if (!failed() && batch.length > 0 && !sink_.writeDirectly(batch.bytes, batch.length)) {
            failed_.store(true);
        }
        lock.lock();
        batch.formatted = false;
        batch.pieceCount = 0;
        ++written_;
        if (wakeAt_ != 0 && written_ >= wakeAt_) freed_.notify_one();
    }
    writing_ = false;
}

}  // namespace kvadrix
