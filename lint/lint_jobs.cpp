// SPDX-License-Identifier: MIT
#include "lint/lint_jobs.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "src/sn_chk.h"

namespace lint {

namespace {

// The worker of each target: targets whose logs share a name (one
// directory, one log name) go to one worker; the
// others are dealt out in turn. A directory is known by its device and
// inode, looked up once for each way it is named, so that "d" and "./d"
// are one.
std::vector<int> share_out(const std::vector<Target>& targets, int jobs) {
  std::map<std::string, std::string> id_of_dir;
  std::map<std::pair<std::string, std::string>, int> worker_of_log;
  std::vector<int> worker(targets.size());
  int next = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    auto [dir, unseen] = id_of_dir.try_emplace(t.dir);
    if (unseen) {
      struct stat st {};
      dir->second = ::stat(t.dir.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                                     : t.dir;
    }
    auto [it, fresh] = worker_of_log.try_emplace({dir->second, eck::log_name_of(t.sys_name)}, next);
    if (fresh) next = (next + 1) % jobs;
    worker[i] = it->second;
  }
  return worker;
}

// The bytes a report takes while it waits, near enough to bound them.
std::size_t bytes_of(const FileReport& r) {
  std::size_t n = sizeof r + r.path.size() + (r.log ? r.log->size() : 0);
  for (const Finding& f : r.findings) n += sizeof f + f.text.size();
  for (const Message& m : r.messages) n += sizeof m + m.text.size();
  return n;
}

// The reports on their way from the workers to the calling thread, which
// hands them on in the targets' order. A worker holds at most kHeld bytes of
// reports not yet handed on, as a pipe to a worker process held, and waits
// before its next check while it holds that much, so the reports held stay
// few however many files there are. Each side wakes the other only when it
// waits for just what has come: the calling thread for the report it must
// hand on next, a worker for the handing on of one of its own.
class Board {
 public:
  static constexpr std::size_t kHeld = 64 * 1024;

  Board(const std::vector<int>& worker, int jobs)
      : worker_(worker), reports_(worker.size()), sizes_(worker.size()), held_(static_cast<std::size_t>(jobs)) {}

  // Waits until worker w may check its next file.
  void wait_room(int w) {
    std::unique_lock lock(mutex_);
    Held& held = held_[static_cast<std::size_t>(w)];
    held.waiting = true;
    held.cv.wait(lock, [&] { return held.bytes < kHeld; });
    held.waiting = false;
  }
  void put(std::size_t i, FileReport r) {
    const std::size_t size = bytes_of(r);
    std::unique_lock lock(mutex_);
    held_[static_cast<std::size_t>(worker_[i])].bytes += size;
    sizes_[i] = size;
    reports_[i] = std::move(r);
    const bool wanted = i == wanted_;
    lock.unlock();
    if (wanted) ready_.notify_one();
  }
  // Waits for the report of target i and takes it out.
  FileReport take(std::size_t i) {
    std::unique_lock lock(mutex_);
    wanted_ = i;
    ready_.wait(lock, [&] { return reports_[i].has_value(); });
    wanted_ = kNone;
    FileReport r = std::move(*reports_[i]);
    reports_[i].reset();
    Held& held = held_[static_cast<std::size_t>(worker_[i])];
    held.bytes -= sizes_[i];
    const bool wake = held.waiting && held.bytes < kHeld;
    lock.unlock();
    if (wake) held.cv.notify_one();
    return r;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Held {
    std::condition_variable cv;
    std::size_t bytes = 0;  // of the worker's reports not yet taken
    bool waiting = false;
  };

  const std::vector<int>& worker_;
  std::mutex mutex_;
  std::condition_variable ready_;  // the report the calling thread waits for was put
  std::vector<std::optional<FileReport>> reports_;
  std::vector<std::size_t> sizes_;
  std::vector<Held> held_;  // one for each worker
  std::size_t wanted_ = kNone;
};

// Starts job on a thread of its own; false when the host gives no thread,
// which the standard library says only by throwing.
bool start_thread(std::vector<std::thread>& threads, std::function<void()> job) {
  try {
    threads.emplace_back(std::move(job));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

void check_all(const std::vector<Target>& targets, bool write_log, int jobs,
               const std::function<void(FileReport&)>& done, const std::optional<platform::FileFacts>& report_file,
               bool whole) {
  jobs = std::clamp(jobs, 1, static_cast<int>(std::max<std::size_t>(targets.size(), 1)));
  auto prepared = [&](Runner& runner) -> Runner& {
    if (report_file) runner.keep_logs_off(*report_file);
    return runner;
  };
  if (jobs == 1) {
    Runner runner;
    prepared(runner);
    for (const Target& t : targets) {
      FileReport r = runner.check(t, write_log, whole);
      done(r);
    }
    return;
  }

  const std::vector<int> worker = share_out(targets, jobs);
  Board board(worker, jobs);
  std::vector<std::thread> threads;
  std::vector<bool> running(jobs, false);
  for (int w = 0; w < jobs; ++w) {
    running[w] = start_thread(threads, [&, w] {
      Runner runner;
      prepared(runner);
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (worker[i] != w) continue;
        board.wait_room(w);
        board.put(i, runner.check(targets[i], write_log, whole));
      }
    });
  }

  std::unique_ptr<Runner> here;  // for the shares no worker took
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!running[worker[i]]) {
      if (!here) prepared(*(here = std::make_unique<Runner>()));
      board.put(i, here->check(targets[i], write_log, whole));
    }
    FileReport r = board.take(i);
    done(r);
  }
  for (std::thread& t : threads) t.join();
}

void check_in_order(const std::vector<Target>& targets, std::vector<MadeReport>& made, bool write_log, int jobs,
                    const std::function<void(FileReport&)>& done,
                    const std::optional<platform::FileFacts>& report_file, bool whole) {
  std::size_t next_made = 0, reported = 0;
  auto report_made_before = [&](std::size_t position) {
    for (; next_made < made.size() && made[next_made].first <= position; ++next_made) done(made[next_made].second);
  };
  check_all(
      targets, write_log, jobs,
      [&](FileReport& r) {
        report_made_before(reported++);
        done(r);
      },
      report_file, whole);
  report_made_before(targets.size());
}

}  // namespace lint
