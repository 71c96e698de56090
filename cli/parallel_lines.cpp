// --jobs: formatting input lines on worker threads and writing them in
// input order.
#include "parallel_lines.hpp"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>


namespace morvik_cli {

namespace {

// Large enough that handing a batch over costs little beside cutting it,
// small enough that all threads get work from a modest input.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchLines = 1024;

struct Batch {
    std::string text;               // the lines, back to back
    std::vector<std::size_t> ends;  // where each line ends in text
    OutputBuffer answers;           // one line each, with its line end
    bool done = false;
};

class Pipeline {
public:
    Pipeline(const LineFormatter& format, OutputBuffer& out) : format_(format), out_(out) {}

    ~Pipeline() { stop_and_join(); }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void start(unsigned jobs) {
        max_in_flight_ = 2 * static_cast<std::size_t>(jobs) + 2;
        threads_.emplace_back([this] { write_loop(); });
        for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work_loop(); });
    }

    // Queues a batch; waits while too many are in flight. False once the
    // pipeline has stopped on a failure: read no further.
    bool submit(std::unique_ptr<Batch> batch) {
        std::unique_lock lock(mutex_);
        space_ready_.wait(lock, [&] { return stopped_ || queue_.size() < max_in_flight_; });
        if (stopped_) return false;
        queue_.push_back(std::move(batch));
        work_ready_.notify_one();
        return true;
    }

    // No more batches: waits until all are written, then throws the first
    // failure, if any.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        work_ready_.notify_all();
        answer_ready_.notify_all();
        join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void work_loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [&] { return stopped_ || closed_ || next_claim_ < first_seq_ + queue_.size(); });
            if (stopped_) return;
            if (next_claim_ == first_seq_ + queue_.size()) return;  // closed, nothing left to claim
            Batch& batch = *queue_[next_claim_++ - first_seq_];
            lock.unlock();
            try {
                // A cut line with its separators is rarely twice its text.
                batch.answers.text().reserve(2 * batch.text.size() + batch.ends.size());
                std::size_t begin = 0;
                for (const std::size_t end : batch.ends) {
                    format_(std::string_view(batch.text).substr(begin, end - begin), batch.answers);
                    batch.answers.end_line();
                    begin = end;
                }
            } catch (...) {
                lock.lock();
                fail(std::current_exception());
                return;
            }
            lock.lock();
            batch.done = true;
            answer_ready_.notify_one();
        }
    }

    void write_loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            answer_ready_.wait(lock, [&] {
                return stopped_ || (!queue_.empty() && queue_.front()->done) || (closed_ && queue_.empty());
            });
            if (stopped_ || queue_.empty()) return;
            const std::unique_ptr<Batch> batch = std::move(queue_.front());
            queue_.pop_front();
            ++first_seq_;
            space_ready_.notify_one();
            lock.unlock();
            try {
                out_.write_lines(batch->answers.text());
            } catch (...) {
                lock.lock();
                fail(std::current_exception());
                return;
            }
            lock.lock();
        }
    }

    // Called with the lock held.
    void fail(std::exception_ptr failure) {
        if (!failure_) failure_ = std::move(failure);
        stopped_ = true;
        work_ready_.notify_all();
        answer_ready_.notify_all();
        space_ready_.notify_all();
    }

    void stop_and_join() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        work_ready_.notify_all();
        answer_ready_.notify_all();
        space_ready_.notify_all();
        join();
    }

    void join() {
        for (std::thread& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    const LineFormatter& format_;
    OutputBuffer& out_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable work_ready_;    // a batch to claim, or the end
    std::condition_variable answer_ready_;  // the oldest batch is formatted, or the end
    std::condition_variable space_ready_;   // room for another batch, or a failure
    std::deque<std::unique_ptr<Batch>> queue_;  // in input order; the oldest is written next
    std::size_t first_seq_ = 0;   // sequence number of queue_.front()
    std::size_t next_claim_ = 0;  // sequence number of the next batch to format
    std::size_t max_in_flight_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

}  // namespace

void write_lines_in_parallel(InputLines& input, unsigned jobs, const LineFormatter& format, OutputBuffer& out) {
    Pipeline pipeline(format, out);
    pipeline.start(jobs);

    auto batch = std::make_unique<Batch>();
    const auto add = [&](std::string_view line) {
        batch->text.append(line);
        batch->ends.push_back(batch->text.size());
    };
    const auto full = [&] { return batch->ends.size() >= kBatchLines || batch->text.size() >= kBatchBytes; };
    // False when the pipeline stopped on a failure, which close() throws.
    const auto hand_over = [&] {
        if (batch->ends.empty()) return true;
        const bool taken = pipeline.submit(std::move(batch));
        batch = std::make_unique<Batch>();
        return taken;
    };

    std::string_view line;
    // A read failure leaves through the pipeline's destructor, which stops
    // the threads.
    while (input.next(line)) {
        add(line);
        if ((full() || !input.has_buffered_line()) && !hand_over()) break;
    }
    hand_over();
    pipeline.close();
}

}  // namespace morvik_cli
