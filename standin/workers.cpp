#include "workers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace standin {
namespace {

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
    } catch (const std::system_error&) {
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
      (*job)(index);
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
  if (count == 0) return;
  if (count == 1) return job(0);
  Workers::Get().Run(count, job);
}

}  // namespace standin
