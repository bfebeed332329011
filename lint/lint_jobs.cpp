#include "lint/lint_jobs.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/names.h"

namespace lint {

namespace {

// ------------------------------------------------------------ encoding

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_str(std::string& out, std::string_view s) {
  put_u32(out, static_cast<std::uint32_t>(s.size()));
  out.append(s);
}

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool u32(std::uint32_t& v) {
    if (in_.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[i])) << (8 * i);
    in_.remove_prefix(4);
    return true;
  }
  bool i32(int& v) {
    std::uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int>(static_cast<std::int32_t>(u));
    return true;
  }
  bool flag(bool& b) {
    std::uint32_t u;
    if (!u32(u)) return false;
    b = u != 0;
    return true;
  }
  bool str(std::string& s) {
    std::uint32_t n;
    if (!u32(n) || in_.size() < n) return false;
    s.assign(in_.substr(0, n));
    in_.remove_prefix(n);
    return true;
  }
  bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

// ------------------------------------------------------------ pipes

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_all(int fd, char* data, std::size_t n) {
  while (n > 0) {
    ssize_t got = ::read(fd, data, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool read_report(int fd, FileReport& r) {
  char head[4];
  if (!read_all(fd, head, sizeof head)) return false;
  std::uint32_t n;
  Reader(std::string_view(head, sizeof head)).u32(n);
  std::string body(n, '\0');
  return read_all(fd, body.data(), n) && decode_report(body, r);
}

// The worker of each target: targets whose logs share a name (one
// directory, one name before the first full stop) go to one worker; the
// others are dealt out in turn.
std::vector<int> share_out(const std::vector<Target>& targets, int jobs) {
  std::map<std::pair<std::string, std::string>, int> worker_of_log;
  std::vector<int> worker(targets.size());
  int next = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    struct stat st {};
    std::string dir =
        ::stat(t.dir.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : t.dir;
    auto [it, fresh] = worker_of_log.try_emplace({dir, std::string(platform::name_stem(t.sys_name))}, next);
    if (fresh) next = (next + 1) % jobs;
    worker[i] = it->second;
  }
  return worker;
}

FileReport lost(const Target& t) {
  FileReport r;
  r.path = t.path();
  r.readable = false;
  r.messages.emplace_back("the check of this file did not come to its end");
  return r;
}

}  // namespace

int default_jobs() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp(n, 1L, 16L));
}

std::string encode_report(const FileReport& r) {
  std::string out;
  put_str(out, r.path);
  put_u32(out, r.readable);
  put_u32(out, static_cast<std::uint32_t>(r.errors));
  put_u32(out, static_cast<std::uint32_t>(r.line));
  put_u32(out, r.interrupted);
  put_u32(out, static_cast<std::uint32_t>(r.warnings));
  put_u32(out, static_cast<std::uint32_t>(r.findings.size()));
  for (const Finding& f : r.findings) {
    put_u32(out, static_cast<std::uint32_t>(f.line));
    put_str(out, f.text);
    put_u32(out, f.warning);
  }
  put_u32(out, r.log.has_value());
  put_str(out, r.log.value_or(""));
  put_u32(out, r.not_shift_jis);
  put_u32(out, static_cast<std::uint32_t>(r.messages.size()));
  for (const std::string& m : r.messages) put_str(out, m);
  return out;
}

bool decode_report(std::string_view bytes, FileReport& r) {
  Reader in(bytes);
  std::uint32_t n;
  bool has_log;
  std::string log;
  if (!in.str(r.path) || !in.flag(r.readable) || !in.i32(r.errors) || !in.i32(r.line) ||
      !in.flag(r.interrupted) || !in.i32(r.warnings) || !in.u32(n))
    return false;
  r.findings.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    Finding f;
    if (!in.i32(f.line) || !in.str(f.text) || !in.flag(f.warning)) return false;
    r.findings.push_back(std::move(f));
  }
  if (!in.flag(has_log) || !in.str(log) || !in.flag(r.not_shift_jis) || !in.u32(n)) return false;
  r.log.reset();
  if (has_log) r.log = std::move(log);
  r.messages.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string m;
    if (!in.str(m)) return false;
    r.messages.push_back(std::move(m));
  }
  return in.done();
}

void check_all(Runner& runner, const std::vector<Target>& targets, bool write_log, int jobs,
               const std::function<void(FileReport&)>& done) {
  jobs = std::clamp(jobs, 1, static_cast<int>(std::max<std::size_t>(targets.size(), 1)));
  if (jobs == 1) {
    for (const Target& t : targets) {
      FileReport r = runner.check(t, write_log);
      done(r);
    }
    return;
  }

  const std::vector<int> worker = share_out(targets, jobs);
  std::vector<int> fds(jobs, -1);
  std::vector<pid_t> pids(jobs, -1);
  std::fflush(nullptr);  // nothing buffered is written twice
  for (int w = 0; w < jobs; ++w) {
    int p[2];
    if (::pipe(p) != 0) break;
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(p[0]);
      ::close(p[1]);
      break;
    }
    if (pid == 0) {
      ::close(p[0]);
      for (int other : fds)
        if (other >= 0) ::close(other);
      for (std::size_t i = 0; i < targets.size(); ++i) {
        if (worker[i] != w) continue;
        std::string body = encode_report(runner.check(targets[i], write_log));
        std::string head;
        put_u32(head, static_cast<std::uint32_t>(body.size()));
        if (!write_all(p[1], head) || !write_all(p[1], body)) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(p[1]);
    fds[w] = p[0];
    pids[w] = pid;
  }

  for (std::size_t i = 0; i < targets.size(); ++i) {
    const int w = worker[i];
    FileReport r;
    if (fds[w] < 0) {
      // No worker could be started for this share, or it has died: the
      // check goes on here.
      r = runner.check(targets[i], write_log);
    } else if (!read_report(fds[w], r)) {
      ::close(fds[w]);
      fds[w] = -1;
      r = lost(targets[i]);
    }
    done(r);
  }
  for (int w = 0; w < jobs; ++w) {
    if (fds[w] >= 0) ::close(fds[w]);
    if (pids[w] > 0) ::waitpid(pids[w], nullptr, 0);
  }
}

}  // namespace lint
