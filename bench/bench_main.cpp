// contaparole-bench: runs the window's commands on word files without a screen
// and reports how long each took, or (--json) what the window would show.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "headless_form.h"
#include "json_output.h"
#include "road_phases.h"

namespace {

using contaparole::THeadlessForm;

// Printed to stderr, with exit status 2, when ParseOptions refuses the command line.
const char kUsage[] =
    "usage: contaparole-bench [--steps load,thin,count,click,delete,clear] [--json] [--phases] FILE...\n"
    "  load    \"Apri\" on every FILE in turn\n"
    "  thin    \"Elimina doppioni\"\n"
    "  count   \"Conta ripetizioni\" (skipped while its button is disabled)\n"
    "  click   a click on the middle item of the left list (its readout)\n"
    "  delete  \"Cancella elemento\" on the item selected then\n"
    "  clear   \"Cancella ListBox\"\n"
    "  --json    prints what the window would show (and the CPU tier and workers used)\n"
    "  --phases  also prints time, page faults and peak RSS per phase of the road\n"
    "            (read, filter, tally, scan, texts, sort, lists, thin, count)\n"
    "  CONTAPAROLE_SIMD=portable|sse2|avx2|avx512 lowers the CPU tier; taskset sets the workers\n";

// What the command line asked for. Steps run in the order given, on one form, so each starts from
// the state the one before it left; without --steps only "load" runs.
struct TOptions {
  std::vector<std::string> steps{"load"};
  bool json = false;
  bool phases = false;
  std::vector<std::string> files;
};

// Splits "load,thin" into its steps; false on an unknown or repeated step.
bool ParseSteps(std::string_view text, std::vector<std::string>& steps) {
  // Drops the default "load", so the argument replaces the list rather than extending it. After a
  // false return the list may be half filled; main then exits without using it.
  steps.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    // With no comma left, find gives npos and substr takes the rest. For "load,thin" the comma is
    // at 4, so the step is "load" and removing 5 characters leaves "thin". An empty step, as in
    // "load,", matches no name and is refused.
    const std::string step(text.substr(0, comma));
    if (step != "load" && step != "thin" && step != "count" && step != "click" &&
        step != "delete" && step != "clear")
      return false;
    for (const std::string& seen : steps)
      if (seen == step) return false;
    steps.push_back(step);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// Returns false on an unknown option, a bad step list or no file at all. Options and files may be
// mixed in any order.
bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--phases") {
      options.phases = true;
    } else if (arg == "--steps" && i + 1 < argc) {
      // A closing "--steps" without a value fails this test and ends in the unknown option branch
      // below.
      if (!ParseSteps(argv[++i], options.steps)) return false;
    } else if (arg.rfind("--steps=", 0) == 0) {
      if (!ParseSteps(arg.substr(8), options.steps)) return false;
    } else if (arg == "--") {
      // After "--" everything is a file, so names starting with '-' can be given. The inner loop
      // advances the same i, which ends the outer loop too.
      for (++i; i < argc; ++i) options.files.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not caught here, because of the size test, and counts as a file name.
      return false;
    } else {
      options.files.emplace_back(arg);
    }
  }
  return !options.files.empty();
}

// The last branch takes whatever is not named above, so it stands for "clear" only because
// ParseSteps lets no other name through. A new step needs adding in both places, or it would clear
// the lists.
void RunStep(THeadlessForm& form, const std::string& step,
             const std::vector<std::string>& files) {
  if (step == "load") {
    for (const std::string& file : files) form.Load(file);
  } else if (step == "thin") {
    form.PressEliminaDoppioni();
  } else if (step == "count") {
    form.PressContaRipetizioni();
  } else if (step == "click") {
    form.ClickLeftList();
  } else if (step == "delete") {
    form.PressCancellaElemento();
  } else {
    form.ChooseCancellaListBox();
  }
}

long PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Adding 512 rounds to the nearest MiB: 1535 KiB gives 1, 1536 gives 2.
  return (usage.ru_maxrss + 512) / 1024;  // ru_maxrss is in KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Never freed: tearing down millions of items is not part of any step,
  // and the process ends right after.  Held by a static, it is no leak.
  static THeadlessForm* const form = new THeadlessForm;
  // Static, so the address put in gRoadPhases stays valid until the process ends. It is set before
  // the first step, so the totals cover the whole run.
  static contaparole::TRoadPhaseTotals phases;
  if (options.phases) contaparole::gRoadPhases = &phases;
  for (const std::string& step : options.steps) {
    const auto start = std::chrono::steady_clock::now();
    RunStep(*form, step, options.files);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // With --json the timings are left out, which keeps stdout a single JSON object.
    if (!options.json) {
      std::printf("%s %.3f ms\n", step.c_str(),
                  std::chrono::duration<double, std::milli>(elapsed).count());
      // Shows each result at once even when stdout is a pipe; the time was already taken, so the
      // flush is not measured.
      std::fflush(stdout);
    }
  }

  if (options.json) {
    contaparole::WriteFormJson(*form, stdout);
  } else {
    std::printf("peak RSS %ld MB\n", PeakRssMegabytes());
    if (options.phases) {
      for (int i = 0; i < contaparole::kRoadPhases; ++i)
        std::printf("phase %-6s %9.3f ms %8ld faults  peak RSS %6.1f MB\n",
                    contaparole::RoadPhaseName(static_cast<contaparole::TRoadPhase>(i)),
                    phases.ms[i], phases.faults[i], static_cast<double>(phases.peakRssKib[i]) / 1024);
    }
    // A missing file would otherwise pass as a very fast load.
    for (const std::string& message : form->Messages())
      std::fprintf(stderr, "message: %s\n", message.c_str());
  }
  // Output that cannot be written in this last flush, as on a full disk, turns into exit status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
