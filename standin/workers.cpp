#include "workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {
namespace {

constexpr size_t kMaxWorkers = 8;

// Set while this thread runs a job: a run it starts cannot wait for the
// pool it is part of.
thread_local bool inJob = false;

// Never destroyed, so that threads still waiting at exit wait on something
// that exists.
class Workers {
 public:
  static Workers& Get() {
    static Workers* workers = new Workers;
    return *workers;
  }

  void Run(size_t count, const std::function<void(size_t)>& job) {
    std::lock_guard<std::mutex> one(run_);
    std::unique_lock<std::mutex> hold(lock_);
    job_ = &job, count_ = count, next_ = 0, finished_ = 0;
    wake_.notify_all();
    // Threads still missing start while the others already work.
    hold.unlock();
    try {
      while (threads_.size() + 1 < count) threads_.emplace_back([this] { Serve(); });
    } catch (...) {  // no thread (std::system_error) or no room to keep one
    }
    hold.lock();
    Take(hold);
    done_.wait(hold, [this] { return finished_ == count_; });
    job_ = nullptr;
  }

 private:
  // Runs jobs until none is left; called and left with lock_ held.
  void Take(std::unique_lock<std::mutex>& hold) {
    while (job_ && next_ < count_) {
      const std::function<void(size_t)>* job = job_;
      const size_t index = next_++;
      hold.unlock();
      inJob = true;
      (*job)(index);
      inJob = false;
      hold.lock();
      if (++finished_ == count_) done_.notify_all();
    }
  }
  void Serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return job_ && next_ < count_; });
      Take(hold);
    }
  }

  std::mutex run_, lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t count_ = 0, next_ = 0, finished_ = 0;
};

}  // namespace

void RunOnWorkers(size_t count, const std::function<void(size_t)>& job) {
  if (count <= 1 || inJob) {
    for (size_t i = 0; i < count; ++i) job(i);
    return;
  }
  Workers::Get().Run(count, job);
}

size_t WorkerCount(size_t bytes, size_t bytesEach) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(1, std::min<size_t>({cores, kMaxWorkers, bytes / bytesEach}));
}

}  // namespace standin
