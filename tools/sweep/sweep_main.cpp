// evofield-sweep: many runs of evofield over a grid of settings and seeds, on every core of
// a machine or through a scheduler, and their outputs gathered into tables and charts.

#include <fcntl.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/sweep/collect.h"
#include "tools/sweep/experiment.h"
#include "tools/sweep/experiment_charts.h"
#include "tools/sweep/run_script.h"
#include "tools/sweep/shell_quote.h"

// Passed to posix_spawn, so that the runner gets the same environment as this program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Exit code for faults found before or around the runs, such as a bad option, experiment or output
// file; kRunsFailed is for runs that failed or are missing.
constexpr int kBadInput = 2;
constexpr int kRunsFailed = 1;
constexpr int kSlurmArrayLimit = 1000;  // Slurm's default MaxArraySize is 1001: indices 0..1000

// Returns the exit code, so that a caller can report and leave in one statement.
int Complain(const std::string& message) {
  std::fprintf(stderr, "evofield-sweep: %s\n", message.c_str());
  return kBadInput;
}

// The handler only stores the signal's number, as little else is allowed inside a handler. Killing
// children and removing files is left to the loops that test this variable.
volatile sig_atomic_t stop_signal = 0;
void NoteSignal(int signal) {
  stop_signal = signal;
}

// What every verb works from, filled once by main. The absolute paths keep the printed commands
// and scripts valid when they are started from another folder.
struct Sweep {
  std::string experiment_path;
  fs::path experiment_file;  // absolute
  fs::path out;              // absolute
  Experiment experiment;
  std::string headless;  // the runner's executable
  std::string self;      // this executable
};

// Falls back to the path as given when the system cannot resolve it.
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
  // The first call has no room for the path and only reports the size needed; the second fills the
  // buffer.
  _NSGetExecutablePath(nullptr, &size);
  std::string started(size, '\0');
  if (_NSGetExecutablePath(started.data(), &size) != 0) return std::string();
  // The reported size counts the closing NUL, so the string is cut to the text before it.
  started.resize(std::strlen(started.c_str()));
  const fs::path self = fs::canonical(started, ec);
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
#endif
  return ec ? std::string() : self.parent_path().string();
}

// The table's path is a parameter because its callers differ: StartRun passes a temporary name
// that is renamed later, Plan the final one.
std::vector<std::string> HeadlessCommand(const Sweep& s, const RunPlan& plan,
                                         const std::string& generations) {
  const fs::path dir = RunDir(s.out, plan.task);
  return {s.headless,
          "--seed",
          std::to_string(plan.seed),
          "--frames",
          std::to_string(s.experiment.frames),
          "--script",
          (dir / "run.script").string(),
          "--generations",
          generations};
}

// Returns an empty string on success, else the reason. A folder that is already there is no error,
// so scripts can be written again over earlier ones.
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

// Lies in the run's own folder, so the later rename stays within one directory.
fs::path PartOf(const Sweep& s, int64_t task, const char* name) {
  return RunDir(s.out, task) / (std::string(name) + ".part");
}

// Removing a file that does not exist is no error, so this can be called at any stage of a run.
// PartOf adds its suffix to the last name too, which makes it run.json.part.part.
void RemoveParts(const Sweep& s, int64_t task) {
  std::error_code ec;
  for (const char* name : {"generations.csv", "run.json", "run.json.part"}) {
    fs::remove(PartOf(s, task, name), ec);
  }
}

// Starts run `task`; its outputs go to temporary names until it has ended well.
bool StartRun(const Sweep& s, int64_t task, Child& child, std::string& error) {
  const RunPlan plan = PlanOfRun(s.experiment, task);
  error = WriteRunScript(s, plan);
  if (!error.empty()) return false;
  // Leftovers of an earlier attempt go first, or FinishRun could rename a stale file as if this
  // run had written it.
  RemoveParts(s, task);
  std::vector<std::string> words =
      HeadlessCommand(s, plan, PartOf(s, task, "generations.csv").string());
  words.push_back("--provenance");
  words.push_back(PartOf(s, task, "run.json").string());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not change or go away before the
  // process has been started.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The runner's own output says nothing a sweep needs; its one-line faults go to stderr.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // posix_spawn returns the error number itself and need not set errno, hence strerror(rc) below.
  const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start '" + s.headless + "': " + std::strerror(rc);
    return false;
  }
  child.task = task;
  return true;
}

// After a run's process has ended well: its table, then, last, its provenance.
std::string FinishRun(const Sweep& s, int64_t task) {
  const fs::path dir = RunDir(s.out, task);
  std::error_code ec;
  fs::rename(PartOf(s, task, "generations.csv"), dir / "generations.csv", ec);
  // Tried only if the table is in place, so a run.json made here never stands beside a table that
  // could not be renamed.
  if (!ec) fs::rename(PartOf(s, task, "run.json"), dir / "run.json", ec);
  return ec ? "cannot rename the outputs of run " + std::to_string(task) + ": " + ec.message() : "";
}

// The exit code and the signal number can be taken from the status only after the matching test
// has succeeded.
std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "ended";
}

std::string Duration(double seconds) {
  // Written with a negation so that NaN is caught as well; the caller passes -1 when no rate is
  // known.
  if (!(seconds >= 0) || seconds > 1e8) return "?";
  const auto s = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  // Rounded to whole seconds before: 59.6 prints as "1:00" and 3725 as "1:02:05".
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
  struct sigaction action {};
  // The flags stay 0, without SA_RESTART, so a signal makes waitpid return early and the loop can
  // see stop_signal. With restarting calls it would wait on until some run ended.
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  const bool terminal = isatty(STDERR_FILENO) != 0;
  const int64_t total = s.experiment.RunCount();
  int64_t done = 0, failed = 0, ran = 0, next = 1;
  std::map<pid_t, int64_t> running;
  const auto started = std::chrono::steady_clock::now();
  // Redraws one status line in place, and only on a terminal, so a log file does not fill with
  // control codes.
  const auto progress = [&] {
    if (!terminal) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Only runs finished by this call count towards the rate; those found complete took none of
    // its time. If 4 of 10 runs of 1000 frames ended in 20 seconds, the rate is 200 frames/s and
    // the 6000 frames left take "0:30".
    const double rate = elapsed > 0 ? static_cast<double>(ran * s.experiment.frames) / elapsed : 0;
    const double left =
        rate > 0 ? static_cast<double>((total - done - failed) * s.experiment.frames) / rate : -1;
    std::fprintf(stderr, "\r\033[Kruns %lld of %lld done, %.0f frames/s, %s left",
                 static_cast<long long>(done), static_cast<long long>(total), rate,
                 ran > 0 ? Duration(left).c_str() : "?");
    std::fflush(stderr);
  };
  int code = 0;
  while (stop_signal == 0) {
    // Fills the free places. A run that is already complete or cannot be started takes no place,
    // and the loop goes straight on to the next number.
    while (static_cast<int>(running.size()) < jobs && next <= total && stop_signal == 0) {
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
    // Nothing is running after the fill only when no run is left to start or a signal has come.
    if (running.empty()) break;
    int status = 0;
    // Waits for whichever child ends first, so a long run does not keep the other places empty.
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) continue;  // a signal: the loop's test sees it
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const int64_t task = it->second;
    running.erase(it);
    std::string error;
    // Only exit code 0 lets the outputs take their final names; anything else becomes the failure
    // message.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      error = FinishRun(s, task);
    else
      error = Describe(status);
    if (error.empty()) {
      ++done;
      ++ran;
    } else {
      // A failed run leaves no temporary outputs behind, and the sweep goes on with the others.
      RemoveParts(s, task);
      if (terminal) std::fputc('\n', stderr);
      std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
                   error.c_str());
      ++failed;
    }
  }
  if (stop_signal != 0) {
    // Stopped: the runs under way end now, and nothing of theirs looks complete.
    for (const auto& [pid, task] : running) kill(pid, SIGTERM);
    // Every child was signalled before the first wait, so they end side by side. Each is waited
    // for before its parts are removed, since a live process could still write them. A further
    // signal only interrupts the wait, which is then repeated.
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
    // The shell's convention for an end by signal: SIGINT, number 2, gives 130.
    return 128 + stop_signal;
  }
  if (terminal) std::fputc('\n', stderr);
  if (failed > 0) {
    std::fprintf(stderr, "evofield-sweep: %lld of %lld runs failed\n",
                 static_cast<long long>(failed), static_cast<long long>(total));
    code = kRunsFailed;
  }
  return code;
}

// Does a single run in the foreground, for a scheduler that counts on the exit code. A run that is
// already complete returns 0 at once, so submitting the same job twice does no work twice.
int RunTask(const Sweep& s, int64_t task) {
  if (RunComplete(s.out, task)) return 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  Child child;
  std::string error;
  if (!StartRun(s, task, child, error)) {
    std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
                 error.c_str());
    return kRunsFailed;
  }
  int status = 0;
  // A stop request interrupts the wait. It is passed on to the runner as SIGTERM, and the loop
  // then waits until the runner has really ended.
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) break;
    if (stop_signal != 0) kill(child.pid, SIGTERM);
  }
  // Even a run that ended with code 0 is dropped if a stop was asked for meanwhile; its parts are
  // removed and the exit code tells of the signal.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && stop_signal == 0) {
    error = FinishRun(s, task);
  } else {
    error = stop_signal != 0 ? "stopped" : Describe(status);
  }
  if (error.empty()) return 0;
  RemoveParts(s, task);
  std::fprintf(stderr, "evofield-sweep: run %lld failed: %s\n", static_cast<long long>(task),
               error.c_str());
  return stop_signal != 0 ? 128 + stop_signal : kRunsFailed;
}

// Writes the script of each run and prints its number, a tab and its command, without starting
// anything. The commands name the final table, as nothing renames a temporary one after them.
int Plan(const Sweep& s) {
  for (int64_t task = 1; task <= s.experiment.RunCount(); ++task) {
    const RunPlan plan = PlanOfRun(s.experiment, task);
    const std::string error = WriteRunScript(s, plan);
    if (!error.empty()) return Complain(error);
    const std::string generations = (RunDir(s.out, task) / "generations.csv").string();
    std::printf("%lld\t%s\n", static_cast<long long>(task),
                ShellLine(HeadlessCommand(s, plan, generations)).c_str());
  }
  return 0;
}

// Calls this same program for one run, so a job started elsewhere goes through RunTask, with its
// test for completed runs and its renaming of outputs.
std::vector<std::string> TaskCommand(const Sweep& s, const std::string& task) {
  return {s.self, "run", s.experiment_file.string(), "--out", s.out.string(), "--task", task};
}

int Parallel(const Sweep& s) {
  for (int64_t task = 1; task <= s.experiment.RunCount(); ++task) {
    std::printf("%s\n", ShellLine(TaskCommand(s, std::to_string(task))).c_str());
  }
  return 0;
}

// Splits the runs into arrays of at most kSlurmArrayLimit and prints the sbatch line for each.
// 2500 runs make three scripts with offsets 0, 1000 and 2000 and counts 1000, 1000 and 500.
int Slurm(const Sweep& s) {
  const int64_t total = s.experiment.RunCount();
  std::error_code ec;
  // Slurm does not make the folder for its log files, so it has to be there before a job starts.
  fs::create_directories(s.out / "slurm", ec);
  for (int64_t offset = 0, part = 1; offset < total; offset += kSlurmArrayLimit, ++part) {
    const int64_t count = std::min<int64_t>(kSlurmArrayLimit, total - offset);
    std::string script = "#!/bin/sh\n";
    script += "# Runs " + std::to_string(offset + 1) + " to " + std::to_string(offset + count) +
              " of the experiment " + s.experiment_file.filename().string() +
              ": one array task a run, each needing one core.\n";
    script +=
        "#SBATCH --job-name=" + ShellWord("evofield-" + s.experiment_file.stem().string()) + "\n";
    script += "#SBATCH --array=1-" + std::to_string(count) + "\n";
    script += "#SBATCH --ntasks=1\n#SBATCH --cpus-per-task=1\n";
    // Slurm puts the array's job id for %A and the task's index for %a, which gives every run its
    // own log.
    script += "#SBATCH --output=" + ShellWord((s.out / "slurm" / "%A_%a.out").string()) + "\n";
    // Must follow the #SBATCH lines, because sbatch stops looking for them at the first command.
    // Index 7 of the script with offset 2000 does run 2007.
    script += "OFFSET=" + std::to_string(offset) + "\n";
    std::vector<std::string> words = TaskCommand(s, "");
    // The empty task word is dropped so that the sum can be added by hand in double quotes: the
    // job's shell has to expand it. The exec replaces that shell, so signals to the process reach
    // this program directly.
    words.pop_back();
    script += "exec " + ShellLine(words) + " \"$((OFFSET + SLURM_ARRAY_TASK_ID))\"\n";
    const fs::path path = s.out / "slurm" / ("array-" + std::to_string(part) + ".sh");
    const std::string error = WriteWhole(path, script);
    if (!error.empty()) return Complain(error);
    std::printf("sbatch %s\n", ShellWord(path.string()).c_str());
  }
  return 0;
}

// Gathers what is there even if some runs are missing: tables and charts come first, then the
// missing runs are named and the exit code is kRunsFailed. Calling it during a sweep therefore
// gives partial results.
int Collect(const Sweep& s) {
  const Collected c = CollectRuns(s.experiment, s.out, ChartedColumns());
  if (!c.error.empty()) return Complain("collect: " + c.error);
  std::string error = WriteExperimentCharts(s.out, s.experiment, c.groups);
  if (!error.empty()) return Complain("collect: charts: " + error);
  if (!c.missing.empty()) {
    std::string list;
    // Names the first 20 at most, so that a sweep hardly begun still gives a short message.
    for (size_t i = 0; i < c.missing.size() && i < 20; ++i) {
      list += (i > 0 ? " " : "") + std::to_string(c.missing[i]);
    }
    if (c.missing.size() > 20) list += " ...";
    std::fprintf(stderr, "evofield-sweep: collect: %zu of %lld runs missing: %s\n",
                 c.missing.size(), static_cast<long long>(c.runs), list.c_str());
    return kRunsFailed;
  }
  return 0;
}

}  // namespace

// Parses the command line, fills the Sweep and hands it to one verb. The experiment is read and
// checked before any verb runs, so a bad file stops all of them alike.
int main(int argc, char** argv) {
  CLI::App app{"Runs evofield over a grid of settings and seeds, and gathers the outputs."};
  app.name("evofield-sweep");
  app.require_subcommand(1);
  std::string experiment_path, out;
  // hardware_concurrency may return 0 when the number is not known; at least one job is needed for
  // RunAll to get anywhere.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int64_t task = 0;
  std::string headless;
  // The verbs share these variables, which works because exactly one subcommand is accepted per
  // call.
  const auto common = [&](CLI::App* verb) {
    verb->add_option("EXP", experiment_path, "the experiment file (TOML)")->required();
    verb->add_option("--out", out,
                     "the experiment's folder (default: the file's name without .toml, beside it)")
        ->type_name("DIR");
    verb->add_option("--headless", headless,
                     "the runner to use (default: evofield-headless beside this program)")
        ->type_name("FILE");
  };
  CLI::App* plan = app.add_subcommand("plan", "write every run's script and list the runs");
  CLI::App* run = app.add_subcommand("run", "run every run whose outputs are not complete");
  CLI::App* slurm = app.add_subcommand("slurm", "write Slurm job-array scripts for the runs");
  CLI::App* parallel = app.add_subcommand("parallel", "print a line a run for GNU parallel");
  CLI::App* collect =
      app.add_subcommand("collect", "gather the runs into tables and draw the charts");
  for (CLI::App* verb : {plan, run, slurm, parallel, collect}) common(verb);
  run->add_option("-j,--jobs", jobs, "runs at a time (default: every core)")
      ->check(CLI::Range(1, 100000));
  run->add_option("--task", task, "run only run I (what a scheduler's job calls)")
      ->type_name("I")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as an exception, but with exit code 0; CLI11 then prints the
    // text itself.
    if (e.get_exit_code() == 0) return app.exit(e);
    // Joined into one line, in keeping with the program's other messages.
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
    // "grid.toml" gets the folder "grid" beside it. Any other name gets ".out" added, as
    // "grid.txt.out", so that the folder never takes the name of the experiment file itself.
    if (dir.extension() == ".toml")
      dir.replace_extension();
    else
      dir += ".out";
    s.out = dir;
  } else {
    s.out = Absolute(out);
  }
  const std::string here = ExecutableDir();
  // If the program's own folder is unknown, the bare names are used.
  s.self = here.empty() ? "evofield-sweep" : here + "/evofield-sweep";
  s.headless = !headless.empty()
                   ? Absolute(headless).string()
                   : (here.empty() ? "evofield-headless" : here + "/evofield-headless");
  // Can only be checked here, once the experiment has been read. The value 0 means that --task was
  // not given, as the option itself accepts positive numbers only.
  if (task > s.experiment.RunCount()) {
    return Complain("--task " + std::to_string(task) + ": the experiment has " +
                    std::to_string(s.experiment.RunCount()) + " runs");
  }
  if (*plan) return Plan(s);
  if (*run) return task > 0 ? RunTask(s, task) : RunAll(s, jobs);
  if (*slurm) return Slurm(s);
  if (*parallel) return Parallel(s);
  // One subcommand is required and the other four have been tested, so this is collect.
  return Collect(s);
}
