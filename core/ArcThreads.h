// Arcs cut into points and formatted on threads of their own while the
// conversion reads on, the output still in the order of the blocks, byte
// for byte what one thread writes.
//
// The conversion composes its records into batches of kBatchSize bytes, as
// it would into its own output buffer, and leaves in a batch a gap for the
// points of each arc, as long as they can be (an arc larger than what is
// left of a batch goes in pieces, a gap each). A batch with gaps goes to the
// next free worker, which fills them and closes them up; the batches go to
// the output in the order they were composed, each written by the worker
// that formatted it or, while another worker writes, by that one. A batch
// without an arc, with nothing before it still to write, goes to the output
// from the conversion's thread as on one thread, so a program of straight
// moves starts no worker at all, and neither does one whose output fits one
// batch: its arcs are formatted on the conversion's thread.
//
// There are three batches more than workers: one being composed, one being
// written and one ready; the conversion waits for free ones. They are made
// before the conversion, and touched when the first batch with an arc is
// handed over, as the workers start (their stacks are the one memory taken
// while the conversion runs, once): the memory of a conversion does not
// grow with its program.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ArcSweep.h"
#include "ByteSink.h"
#include "PointText.h"

namespace kvadrix {

class ArcThreads {
public:
    // Large enough that handing a batch over costs little beside formatting
    // it: waking a thread takes microseconds.
    static constexpr std::size_t kBatchSize = std::size_t(1) << 18;
    static constexpr std::size_t kPiecesPerBatch = 512;
    // More workers than this would mostly wait for the conversion to read on.
    static constexpr unsigned kMostWorkers = 15;
    // Left after each gap: the bytes that composing its last point may write
    // past the point's end.
    static constexpr std::size_t kGapSlack = 32;

    // At most `workers` threads (at least one, at most kMostWorkers) fill
    // the gaps; the output goes to `sink`.
    ArcThreads(unsigned workers, ByteSink& sink);
    ~ArcThreads();  // writes out what was handed over, then stops the threads
    ArcThreads(const ArcThreads&) = delete;
    ArcThreads& operator=(const ArcThreads&) = delete;

    // The batch being composed: kBatchSize bytes.
    char* batch() { return slot(handedOver_).bytes; }
    bool piecesFull() { return slot(handedOver_).pieceCount == kPiecesPerBatch; }
    // A gap of the batch being composed, bytes [at, end), for the points of
    // at most `steps` steps of `piece`; end - at leaves kGapSlack over them.
    void addPiece(const ArcSweep& piece, long steps, std::size_t at, std::size_t end);

    // Hands over the batch being composed, its first `used` bytes composed,
    // and returns the batch to compose next once it is free.
    char* handOver(std::size_t used);
    // Hands over the last batch and waits until every batch has gone to the output.
    void finish(std::size_t used);

    // Whether a write to the output failed: then nothing more is formatted
    // or written, and every batch handed over is dropped.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    struct Piece {
        ArcSweep sweep;
        long steps;
        std::size_t at, end;
    };
    struct Batch {
        char* bytes = nullptr;   // kBatchSize of them
        std::size_t used = 0;    // composed, gaps included
        std::size_t length = 0;  // once formatted: what goes to the output
        Piece* pieces = nullptr;  // kPiecesPerBatch of them
        std::size_t pieceCount = 0;
        bool formatted = false;
    };

    Batch& slot(std::size_t index) { return batches_[index % batches_.size()]; }
    char* handOver(std::size_t used, bool more);
    void drain();
    void startWorkers();
    void stop();
    void format(Batch& batch, PointText& points);
    void work();
    void wakeForBacklog();
    void writeReady(std::unique_lock<std::mutex>& lock);
    void waitUntilWritten(std::unique_lock<std::mutex>& lock, std::size_t count);

    ByteSink& sink_;
    unsigned workerCount_;
    std::vector<Batch> batches_;
    std::unique_ptr<char[]> bytes_;     // every batch's
    std::unique_ptr<Piece[]> pieces_;
    std::vector<std::thread> threads_;  // started at the first arc; none when none could be
    bool started_ = false;

    // Batches counted from the start: [written_, handedOver_) are formatted
    // or written in turn, [taken_, handedOver_) wait for a worker, and
    // slot(handedOver_) is being composed.
    std::size_t handedOver_ = 0;
    std::size_t taken_ = 0;
    std::size_t written_ = 0;
    unsigned idleWorkers_ = 0;  // waiting for a batch
    unsigned formatting_ = 0;   // formatting one
    bool writing_ = false;      // a worker is writing the batches formatted next in order
    std::size_t wakeAt_ = 0;    // while the conversion waits: the count of batches written it waits for
    bool stopping_ = false;
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable handed_;  // a batch was handed over, or stopping
    std::condition_variable freed_;   // wakeAt_ batches are written
};

}  // namespace kvadrix
