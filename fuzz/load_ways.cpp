// Input: byte 0 tells how many copies (1 to 256) of the rest make the file,
// so that a file spans several chunks, and byte 1 how it is cut.  Loaded
// twice (the second time into lists and texts that the first brought),
// thinned and counted, on one worker reading it whole and on several
// workers reading it in chunks of a few bytes, it must give the same lists,
// labels and messages.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "list_items.h"
#include "recorded_services.h"
#include "word_commands.h"
#include "word_lists.h"

namespace {

using namespace contaparole;
using namespace contaparole::testing;

// One file for the whole run, rewritten for every input.
const std::string& filePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/contaparole-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    std::atexit([] { ::unlink(filePath().c_str()); });
    return std::string(pattern);
  }();
  return path;
}

struct Road {
  std::vector<std::string> left, middle, right;
  std::map<TLabel, std::string> captions;
  std::vector<std::string> messages;
  bool operator==(const Road&) const = default;
};

Road road(std::size_t workers, TLoadSettings settings) {
  TWordLists lists;
  TRecordedServices window;
  TWordCommands commands(lists, window, workers);
  commands.SetLoadSettings(settings);
  for (int load = 0; load < 2; ++load) {
    window.dialogAnswers.push_back(filePath());
    commands.MenuItem2Click();
  }
  commands.B_Elimina_doppioniClick();
  commands.B_Conta_ripetizioniClick();
  return {ItemsOf(lists.List_Parole_Singole), ItemsOf(lists.List_Parole_Ripetute),
          ItemsOf(lists.List_Conta_Parole_Ripetute), window.captions, window.messages};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int copies = 1 + data[0];
  const std::size_t chunk = 1 + data[1] % 64;
  FILE* file = std::fopen(filePath().c_str(), "wb");
  if (!file) return 0;
  for (int i = 0; i < copies; ++i) std::fwrite(data + 2, 1, size - 2, file);
  std::fclose(file);
  const Road whole = road(1, {});
  FUZZ_CHECK(road(4, {chunk, 1 + chunk / 3, 1 + chunk / 5}) == whole,
             "a file read in chunks on four workers gives other lists than one worker reading it whole");
  FUZZ_CHECK(road(16, {1, 1, 1}) == whole,
             "a file read a byte a chunk on sixteen workers gives other lists than one worker reading it whole");
  return 0;
}
