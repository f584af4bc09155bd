// evofield-sweep: many runs of evofield over a grid of settings and seeds, on every core of
// a machine or through a scheduler, and their outputs gathered into tables and charts.

#include <fcntl.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness/interruption.h"
#include "platform/status.h"
#include "sweep/collect.h"
#include "sweep/experiment.h"
#include "sweep/experiment_charts.h"
#include "sweep/run_script.h"
#include "sweep/shell_quote.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBadInput = 2;
constexpr int kRunsFailed = 1;
constexpr int kSlurmArrayLimit = 1000;  // Slurm's default MaxArraySize is 1001: indices 0..1000
constexpr int64_t kDefaultMaxRuns = 100000;
// The file that marks a folder as an experiment's: only such a folder, or an empty one, is
// written into, so that no file of the user's is ever replaced by a table.
constexpr const char* kMarkerName = ".evofield-sweep";
constexpr const char* kLockName = ".lock";

int Complain(const std::string& message) {
  return SayFailure("evofield-sweep", message, kBadInput);
}

// Every signal that asks a sweep or a run to stop (the runner's own service): it ends its
// runs and leaves nothing half written. Waits for runs are broken off by it.
void CatchStopSignals() {
  CatchInterruptions(false, "evofield-sweep");
}

struct Sweep {
  std::string experiment_path;
  fs::path experiment_file;  // absolute
  fs::path out;              // absolute
  Experiment experiment;
  std::string headless;  // the runner's executable
  std::string self;      // this executable
};

fs::path Absolute(const fs::path& p) {
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal();
}

// The folder of this program, where its runner is installed beside it; empty when the
// system does not say.
std::string ExecutableDir() {
  std::error_code ec;
#if defined(__APPLE__)
  // macOS has no /proc: dyld tells the path the program was started by.
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string started(size, '\0');
  if (_NSGetExecutablePath(started.data(), &size) != 0) return std::string();
  started.resize(std::strlen(started.c_str()));
  const fs::path self = fs::canonical(started, ec);
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
#endif
  return ec ? std::string() : self.parent_path().string();
}

// The runner's command of a run, writing its outputs where `place` puts each of them
// ("generations.csv", "movie.gif", "lineage.csv").
std::vector<std::string> HeadlessCommand(const Sweep& s, const RunPlan& plan,
                                         const std::function<std::string(const char*)>& place) {
  const fs::path dir = RunDir(s.out, plan.task);
  std::vector<std::string> words = {s.headless, "--seed", std::to_string(plan.seed), "--frames",
                                    std::to_string(s.experiment.frames)};
  if (s.experiment.generations > 0) {
    words.push_back("--until-generation");
    words.push_back(std::to_string(s.experiment.generations));
  }
  for (const std::string& word : {std::string("--script"), (dir / "run.script").string(),
                                  std::string("--generations"), place("generations.csv")}) {
    words.push_back(word);
  }
  if (s.experiment.movie) {
    for (const std::string& word :
         {std::string("--movie"), place("movie.gif"), std::string("--movie-every"),
          std::to_string(s.experiment.movie_every)}) {
      words.push_back(word);
    }
  }
  if (s.experiment.lineage) {
    words.push_back("--lineage");
    words.push_back(place("lineage.csv"));
  }
  return words;
}

std::string WriteRunScript(const Sweep& s, const RunPlan& plan) {
  const fs::path dir = RunDir(s.out, plan.task);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot make '" + dir.string() + "': " + ec.message();
  return WriteWhole(dir / "run.script", RunScript(s.experiment, plan));
}

// A run under way: its process and its temporary outputs.
struct Child {
  int64_t task = 0;
  pid_t pid = -1;
};

fs::path PartOf(const Sweep& s, int64_t task, const char* name) {
  return RunDir(s.out, task) / (std::string(name) + ".part");
}

void RemoveParts(const Sweep& s, int64_t task) {
  std::error_code ec;
  for (const char* name :
       {"generations.csv", "movie.gif", "lineage.csv", "run.json", "run.json.part"}) {
    fs::remove(PartOf(s, task, name), ec);
  }
}

// Starts run `task`; its outputs go to temporary names until it has ended well.
bool StartRun(const Sweep& s, int64_t task, Child& child, std::string& error) {
  const RunPlan plan = PlanOfRun(s.experiment, task);
  error = WriteRunScript(s, plan);
  if (!error.empty()) return false;
  RemoveParts(s, task);
  std::vector<std::string> words =
      HeadlessCommand(s, plan, [&](const char* name) { return PartOf(s, task, name).string(); });
  words.push_back("--provenance");
  words.push_back(PartOf(s, task, "run.json").string());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The runner's own output says nothing a sweep needs; its one-line faults go to stderr.
  const int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // A failed exec says why through this pipe, which closes by itself at a good one.
  int report[2];
  if (null_out < 0 || pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot start a run: ") + std::strerror(errno);
    if (null_out >= 0) close(null_out);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // A runner dies with the sweep, even one killed with SIGKILL: no run goes on unwatched
    // beside the runs of a restarted sweep.
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
#endif
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(null_out, 1);
    execv(argv[0], argv.data());
    const int cause = errno;
    (void)!write(report[1], &cause, sizeof cause);
    _exit(127);
  }
  const int fork_cause = errno;
  close(null_out);
  close(report[1]);
  int cause = 0;
  if (pid > 0) {
    ssize_t got = 0;
    while ((got = read(report[0], &cause, sizeof cause)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof cause)) cause = 0;
    if (cause != 0) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  } else {
    cause = fork_cause;
  }
  close(report[0]);
  if (cause != 0) {
    error = "cannot start '" + s.headless + "': " + std::strerror(cause);
    return false;
  }
  child.pid = pid;
  child.task = task;
  return true;
}

// After a run's process has ended well: its table and its movie, then, last, its provenance.
std::string FinishRun(const Sweep& s, int64_t task) {
  const fs::path dir = RunDir(s.out, task);
  std::error_code ec;
  fs::rename(PartOf(s, task, "generations.csv"), dir / "generations.csv", ec);
  if (!ec && s.experiment.movie) fs::rename(PartOf(s, task, "movie.gif"), dir / "movie.gif", ec);
  if (!ec && s.experiment.lineage) {
    fs::rename(PartOf(s, task, "lineage.csv"), dir / "lineage.csv", ec);
  }
  if (!ec) fs::rename(PartOf(s, task, "run.json"), dir / "run.json", ec);
  return ec ? "cannot rename the outputs of run " + std::to_string(task) + ": " + ec.message() : "";
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    const char* name = sigabbrev_np(signal_number);
    return "killed by signal " + std::to_string(signal_number) +
           (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "ended";
}

std::string Duration(double seconds) {
  if (!(seconds >= 0) || seconds > 1e8) return "?";
  const auto s = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return text;
}

// Runs every run that is not complete, `jobs` at a time.
int RunAll(const Sweep& s, int jobs) {
  CatchStopSignals();

  const bool terminal = isatty(STDERR_FILENO) != 0;
  const int64_t total = s.experiment.RunCount();
  int64_t done = 0, failed = 0, ran = 0, next = 1;
  std::map<pid_t, int64_t> running;
  const auto started = std::chrono::steady_clock::now();
  const auto progress = [&] {
    if (!terminal) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Runs that end at a generation have no known length: their pace is runs a second.
    const double per_run =
        s.experiment.generations > 0 ? 1 : static_cast<double>(s.experiment.frames);
    const double rate = elapsed > 0 ? static_cast<double>(ran) * per_run / elapsed : 0;
    const double left = rate > 0 ? static_cast<double>(total - done - failed) * per_run / rate : -1;
    std::fprintf(stderr,
                 s.experiment.generations > 0
                     ? "\r\033[Kruns %lld of %lld done, %.2f runs/s, %s left"
                     : "\r\033[Kruns %lld of %lld done, %.0f frames/s, %s left",
                 static_cast<long long>(done), static_cast<long long>(total), rate,
                 ran > 0 ? Duration(left).c_str() : "?");
    std::fflush(stderr);
  };
  int code = 0;
  while (PendingInterruption() == 0) {
    while (static_cast<int>(running.size()) < jobs && next <= total && PendingInterruption() == 0) {
      const int64_t task = next++;
      if (RunComplete(s.out, task)) {
        ++done;
        continue;
      }
      Child child;
      std::string error;
      if (!StartRun(s, task, child, error)) {
        if (terminal) std::fputc('\n', stderr);
        std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
                     error.c_str());
        ++failed;
        continue;
      }
      running[child.pid] = task;
    }
    progress();
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) continue;  // a signal: the loop's test sees it
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const int64_t task = it->second;
    running.erase(it);
    std::string error;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      error = FinishRun(s, task);
    else
      error = Describe(status);
    if (error.empty()) {
      ++done;
      ++ran;
    } else {
      RemoveParts(s, task);
      if (terminal) std::fputc('\n', stderr);
      std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
                   error.c_str());
      ++failed;
    }
  }
  if (PendingInterruption() != 0) {
    // Stopped: the runs under way end now, and nothing of theirs looks complete.
    for (const auto& [pid, task] : running) kill(pid, SIGTERM);
    for (const auto& [pid, task] : running) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      RemoveParts(s, task);
    }
    if (terminal) std::fputc('\n', stderr);
    std::fprintf(stderr,
                 "evofield-sweep: stopped with %lld of %lld runs done; run it again to "
                 "go on\n",
                 static_cast<long long>(done), static_cast<long long>(total));
    return InterruptionExitCode(PendingInterruption());
  }
  if (terminal) std::fputc('\n', stderr);
  if (failed > 0) {
    std::fprintf(stderr, "evofield-sweep: %lld of %lld runs failed\n",
                 static_cast<long long>(failed), static_cast<long long>(total));
    code = kRunsFailed;
  }
  return code;
}

int RunTask(const Sweep& s, int64_t task) {
  if (RunComplete(s.out, task)) return 0;
  CatchStopSignals();
  Child child;
  std::string error;
  if (!StartRun(s, task, child, error)) {
    std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
                 error.c_str());
    return kRunsFailed;
  }
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) break;
    if (PendingInterruption() != 0) kill(child.pid, SIGTERM);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && PendingInterruption() == 0) {
    error = FinishRun(s, task);
  } else {
    error = PendingInterruption() != 0 ? "stopped" : Describe(status);
  }
  if (error.empty()) return 0;
  RemoveParts(s, task);
  std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
               error.c_str());
  return PendingInterruption() != 0 ? InterruptionExitCode(PendingInterruption()) : kRunsFailed;
}

int Plan(const Sweep& s) {
  for (int64_t task = 1; task <= s.experiment.RunCount(); ++task) {
    const RunPlan plan = PlanOfRun(s.experiment, task);
    const std::string error = WriteRunScript(s, plan);
    if (!error.empty()) return Complain(error);
    const fs::path dir = RunDir(s.out, task);
    std::printf("%lld\t%s\n", static_cast<long long>(task),
                ShellLine(HeadlessCommand(s, plan, [&](const char* name) {
                  return (dir / name).string();
                })).c_str());
  }
  return 0;
}

std::vector<std::string> TaskCommand(const Sweep& s, const std::string& task) {
  return {s.self, "run", s.experiment_file.string(), "--out", s.out.string(), "--task", task};
}

int Parallel(const Sweep& s) {
  for (int64_t task = 1; task <= s.experiment.RunCount(); ++task) {
    std::printf("%s\n", ShellLine(TaskCommand(s, std::to_string(task))).c_str());
  }
  return 0;
}

// The lines of a Slurm job script that run `command` and keep what it printed in
// DIR/slurm/logs/JOB_TASK.out, only when it printed something.
std::string LoggedCommand(const Sweep& s, const std::string& command, const std::string& log_name) {
  const fs::path logs = s.out / "slurm" / "logs";
  std::string script = "mkdir -p " + ShellWord(logs.string()) + "\n";
  script += "log=" + ShellWord(logs.string()) + "/" + log_name + "\n";
  script += command + " >\"$log\" 2>&1\n";
  script += "code=$?\n[ -s \"$log\" ] || rm -f \"$log\"\nexit \"$code\"\n";
  return script;
}

std::string SlurmHeader(const std::string& name, const std::string& time_limit) {
  std::string script = "#SBATCH --job-name=" + ShellWord(name) + "\n";
  script += "#SBATCH --ntasks=1\n#SBATCH --cpus-per-task=1\n";
  if (!time_limit.empty()) script += "#SBATCH --time=" + time_limit + "\n";
  // Slurm would make an output file for every task; the script keeps only those that say
  // something.
  script += "#SBATCH --output=/dev/null\n#SBATCH --error=/dev/null\n";
  return script;
}

// Writes the job arrays and the collect job, and prints the lines that submit them all, as
// a script for sh: the arrays first, then the collect job to start when every task of them
// has ended well.
int Slurm(const Sweep& s, const std::string& time_limit) {
  const int64_t total = s.experiment.RunCount();
  std::error_code ec;
  fs::create_directories(s.out / "slurm", ec);
  if (ec) return Complain("cannot make '" + (s.out / "slurm").string() + "': " + ec.message());
  const std::string name = "evofield-" + s.experiment_file.stem().string();
  std::string submit, jobs;
  for (int64_t offset = 0, part = 1; offset < total; offset += kSlurmArrayLimit, ++part) {
    const int64_t count = std::min<int64_t>(kSlurmArrayLimit, total - offset);
    std::string script = "#!/bin/sh\n";
    script += "# Runs " + std::to_string(offset + 1) + " to " + std::to_string(offset + count) +
              " of the experiment " + s.experiment_file.filename().string() +
              ": one array task a run, each needing one core.\n";
    script += SlurmHeader(name, time_limit);
    script += "#SBATCH --array=1-" + std::to_string(count) + "\n";
    script += "OFFSET=" + std::to_string(offset) + "\n";
    std::vector<std::string> words = TaskCommand(s, "");
    words.pop_back();
    script += LoggedCommand(s, ShellLine(words) + " \"$((OFFSET + SLURM_ARRAY_TASK_ID))\"",
                            "\"${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.out\"");
    const fs::path path = s.out / "slurm" / ("array-" + std::to_string(part) + ".sh");
    const std::string error = WriteWhole(path, script);
    if (!error.empty()) return Complain(error);
    const std::string job = "array" + std::to_string(part);
    submit += job + "=$(sbatch --parsable " + ShellWord(path.string()) + ") || exit\n";
    jobs += ":${" + job + "%%;*}";
  }
  std::string collect = "#!/bin/sh\n# Gathers the runs of the experiment " +
                        s.experiment_file.filename().string() +
                        " into its tables and charts, once every run has ended well.\n";
  collect += SlurmHeader(name + "-collect", "");
  collect += LoggedCommand(
      s, ShellLine({s.self, "collect", s.experiment_file.string(), "--out", s.out.string()}),
      "\"collect-${SLURM_JOB_ID}.out\"");
  const fs::path collect_path = s.out / "slurm" / "collect.sh";
  const std::string error = WriteWhole(collect_path, collect);
  if (!error.empty()) return Complain(error);
  submit += "sbatch --parsable --dependency=afterok" + jobs + " " +
            ShellWord(collect_path.string()) + "\n";
  std::fputs(submit.c_str(), stdout);
  return 0;
}

// "5 9 12", the first twenty of them.
std::string TaskList(const std::vector<int64_t>& tasks) {
  std::string list;
  for (size_t i = 0; i < tasks.size() && i < 20; ++i) {
    list += (i > 0 ? " " : "") + std::to_string(tasks[i]);
  }
  if (tasks.size() > 20) list += " ...";
  return list;
}

int Collect(const Sweep& s, int compared) {
  const Collected c = CollectRuns(s.experiment, s.out, ChartedColumns(s.experiment), compared);
  if (!c.error.empty()) return Complain("collect: " + c.error);
  std::string error = WriteExperimentCharts(s.out, s.experiment, c.groups);
  if (!error.empty()) return Complain("collect: charts: " + error);
  if (s.experiment.lineage) {
    error = WriteGroupCharts(s.out, s.experiment, c.diversity, {"first_ancestors"}, "diversity");
    if (!error.empty()) return Complain("collect: charts: " + error);
  }
  // Warnings: the tables are whole, but a reader must know what they rest on.
  if (!c.past_spacing.empty()) {
    std::fprintf(stderr,
                 "evofield-sweep: collect: warning: %zu runs made more than %llu draws, on into "
                 "the draws of the next replicate (raise replicate_spacing): %s\n",
                 c.past_spacing.size(),
                 static_cast<unsigned long long>(s.experiment.replicate_spacing),
                 TaskList(c.past_spacing).c_str());
  }
  if (!c.short_of_generations.empty()) {
    std::fprintf(stderr,
                 "evofield-sweep: collect: warning: %zu runs ended at the frame limit before "
                 "generation %lld: %s\n",
                 c.short_of_generations.size(), static_cast<long long>(s.experiment.generations),
                 TaskList(c.short_of_generations).c_str());
  }
  if (!c.missing.empty()) {
    std::fprintf(stderr, "evofield-sweep: collect: %zu of %lld runs missing: %s\n",
                 c.missing.size(), static_cast<long long>(c.runs), TaskList(c.missing).c_str());
    return kRunsFailed;
  }
  return 0;
}

// A folder of an experiment run before folders were marked: its runs, and nothing but the
// names a sweep writes.
bool MadeBeforeMarkers(const fs::path& out) {
  static const char* const kOwn[] = {"runs",        "slurm",     "generations.csv",
                                     "summary.csv", "long.csv",  "tests.csv",
                                     "chart.svg",   "chart.png", "datapackage.json"};
  std::error_code ec;
  if (!fs::is_directory(out / "runs", ec)) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(out, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::find(std::begin(kOwn), std::end(kOwn), name) == std::end(kOwn)) return false;
  }
  return !ec;
}

// Makes the experiment's folder, or finds one that a sweep made, and marks it as the
// experiment's. Returns "" or the reason it cannot be used.
std::string PrepareFolder(const fs::path& out) {
  std::error_code ec;
  const fs::path marker = out / kMarkerName;
  if (fs::exists(out, ec) && !fs::is_directory(out, ec)) {
    return "--out '" + out.string() + "' is not a folder";
  }
  if (fs::is_directory(out, ec) && !fs::exists(marker, ec) &&
      fs::directory_iterator(out, ec) != fs::directory_iterator() && !MadeBeforeMarkers(out)) {
    return "--out '" + out.string() + "' holds files that no sweep made (it has no " + kMarkerName +
           "): give a new or an empty folder";
  }
  fs::create_directories(out, ec);
  if (ec) return "cannot make '" + out.string() + "': " + ec.message();
  if (!fs::exists(marker, ec)) {
    const std::string error =
        WriteWhole(marker, "This folder holds an experiment of evofield-sweep.\n");
    if (!error.empty()) return "cannot use '" + out.string() + "': " + error;
  }
  return "";
}

// The folder's lock, held until the process ends (the system lets go of it then, so the
// lock of a sweep that died is free for the next). Returns "" or who holds it.
std::string LockFolder(const fs::path& out) {
  const fs::path path = out / kLockName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot open the lock '" + path.string() + "': " + std::strerror(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    char holder[256] = {};
    const ssize_t got = pread(fd, holder, sizeof holder - 1, 0);
    close(fd);
    if (cause != EWOULDBLOCK) {
      return "cannot take the lock '" + path.string() + "': " + std::strerror(cause);
    }
    std::string who(holder, got > 0 ? static_cast<size_t>(got) : 0);
    while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
    return "'" + out.string() + "' is in use by another evofield-sweep (" +
           (who.empty() ? std::string("starting") : who) + ", lock " + path.string() +
           "): wait for it to end";
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "?");
  const std::string owner =
      "host " + std::string(host) + " process " + std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, owner.data(), owner.size(), 0) < 0) {
    // The lock holds all the same; only its note of the owner is missing.
  }
  return "";  // fd stays open: the lock lasts as long as the process
}

int Main(int argc, char** argv) {
  CLI::App app{"Runs evofield over a grid of settings and seeds, and gathers the outputs."};
  app.name("evofield-sweep");
  app.require_subcommand(1);
  std::string experiment_path, out;
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int64_t task = 0;
  int64_t max_runs = kDefaultMaxRuns;
  std::string compare;
  std::string slurm_time;
  std::string headless;
  const auto common = [&](CLI::App* verb) {
    verb->add_option("EXP", experiment_path, "the experiment file (TOML)")->required();
    verb->add_option("--out", out,
                     "the experiment's folder (default: the file's name without .toml, beside it)")
        ->type_name("DIR");
    verb->add_option("--headless", headless,
                     "the runner to use (default: evofield-headless beside this program)")
        ->type_name("FILE");
    verb->add_option("--max-runs", max_runs,
                     "refuse an experiment of more runs than this (default 100000)")
        ->type_name("N")
        ->check(CLI::Range(int64_t{1}, int64_t{1} << 40));
  };
  CLI::App* plan = app.add_subcommand("plan", "write every run's script and list the runs");
  CLI::App* run = app.add_subcommand("run", "run every run whose outputs are not complete");
  CLI::App* slurm = app.add_subcommand("slurm", "write Slurm job-array scripts for the runs");
  CLI::App* parallel = app.add_subcommand("parallel", "print a line a run for GNU parallel");
  CLI::App* collect =
      app.add_subcommand("collect", "gather the runs into tables and draw the charts");
  for (CLI::App* verb : {plan, run, slurm, parallel, collect}) common(verb);
  slurm
      ->add_option("--time", slurm_time,
                   "each task's time limit, HH:MM:SS (default: the file's slurm_time, else the "
                   "cluster's)")
      ->type_name("HH:MM:SS")
      ->check([](const std::string& text) {
        return IsSlurmTime(text) ? std::string() : "--time: '" + text + "' is not HH:MM:SS";
      });
  collect
      ->add_option("--compare", compare,
                   "compare each two values of SETTING under each combination of the others "
                   "(tests.csv)")
      ->type_name("SETTING");
  run->add_option("-j,--jobs", jobs, "runs at a time (default: every core)")
      ->check(CLI::Range(1, 100000));
  run->add_option("--task", task, "run only run I (what a scheduler's job calls)")->type_name("I");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    return Complain(message);
  }

  Sweep s;
  s.experiment_path = experiment_path;
  s.experiment_file = Absolute(experiment_path);
  std::string error;
  if (!ReadExperiment(experiment_path, s.experiment, error)) return Complain(error);
  if (out.empty()) {
    fs::path dir = s.experiment_file;
    if (dir.extension() == ".toml")
      dir.replace_extension();
    else
      dir += ".out";
    s.out = dir;
  } else {
    s.out = Absolute(out);
  }
  const std::string here = ExecutableDir();
  s.self = here.empty() ? "evofield-sweep" : here + "/evofield-sweep";
  s.headless = !headless.empty()
                   ? Absolute(headless).string()
                   : (here.empty() ? "evofield-headless" : here + "/evofield-headless");
  int compared = -1;
  if (!compare.empty()) {
    for (int i = 0; i < kGridSettings; ++i) {
      if (compare == kGridSettingsInOrder[static_cast<size_t>(i)]->name) compared = i;
    }
    if (compared < 0)
      return Complain("--compare: '" + compare + "' is not one of the eight settings");
    if (s.experiment.grid[static_cast<size_t>(compared)].size() < 2) {
      return Complain("--compare " + compare + ": the experiment gives it fewer than two values");
    }
  }
  const bool one_task = run->count("--task") > 0;
  if (one_task && task < 1)
    return Complain("--task " + std::to_string(task) + ": task numbers begin at 1");
  if (task > s.experiment.RunCount()) {
    return Complain("--task " + std::to_string(task) + ": the experiment has " +
                    std::to_string(s.experiment.RunCount()) + " runs");
  }
  if (!one_task && s.experiment.RunCount() > max_runs) {
    return Complain(experiment_path + ": the experiment has " +
                    std::to_string(s.experiment.RunCount()) + " runs, more than --max-runs " +
                    std::to_string(max_runs) + "; nothing was written (give --max-runs to run it)");
  }
  // Every verb that writes checks the folder once, before anything is written, and holds
  // it alone; a single task writes only its own run's files, beside other tasks.
  if (!*parallel) {
    error = PrepareFolder(s.out);
    if (!error.empty()) return Complain(error);
    if (!one_task) {
      error = LockFolder(s.out);
      if (!error.empty()) return Complain(error);
    }
  }
  if (*plan) return Plan(s);
  if (*run) return task > 0 ? RunTask(s, task) : RunAll(s, jobs);
  if (*slurm) return Slurm(s, slurm_time.empty() ? s.experiment.slurm_time : slurm_time);
  if (*parallel) return Parallel(s);
  return Collect(s, compared);
}

}  // namespace

// Memory that runs out is one line and exit code 1, not an abort.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("evofield-sweep: out of memory\n", stderr);
  } catch (const std::length_error&) {
    std::fputs("evofield-sweep: out of memory\n", stderr);
  }
  return kRunsFailed;
}
