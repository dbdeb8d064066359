// contaparole-corpus: writes the word files the benchmark runs on, the same
// bytes on every run.
//   zipf N FILE      N lines of running "text": Zipf-distributed words with
//                    capitals, punctuation, elisions, numbers, empty lines and
//                    CR LF on some lines
//   distinct N FILE  N different words, one per line, lowercase only, so
//                    they stay different after the loader's filter

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "corpus_random.h"
#include "italian_words.h"

namespace {

using contaparole::TCorpusRandom;

constexpr std::uint64_t kSeed = 20240601;
constexpr std::size_t kVocabularySize = 300000;
constexpr double kZipfExponent = 0.95;  // with the decorations, ~57 MB per 10M lines

class TFileWriter {
 public:
  explicit TFileWriter(const char* path) : file_(std::fopen(path, "wb")), path_(path) {
    if (!file_) Fail();
  }
  ~TFileWriter() { Close(); }
  std::string& Line() { return buffer_; }
  void EndLine(bool crlf) {
    buffer_ += crlf ? "\r\n" : "\n";
    if (buffer_.size() >= (1u << 20)) Flush();
  }
  void Close() {
    if (!file_) return;
    Flush();
    if (std::fclose(file_) != 0) Fail();
    file_ = nullptr;
  }

 private:
  void Flush() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) Fail();
    buffer_.clear();
  }
  [[noreturn]] void Fail() {
    std::perror(path_);
    std::exit(1);
  }

  std::FILE* file_;
  const char* path_;
  std::string buffer_;
};

// Upper-cases ASCII letters and the accented vowels (à -> À is C3 A0 -> C3 80);
// the capital accented letters leave stray bytes after the loader's filter.
void UpperCase(std::string& text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 'a' && b <= 'z') {
      text[i] = static_cast<char>(b - 32);
    } else if (b == 0xC3 && i + 1 < to) {
      text[i + 1] = static_cast<char>(static_cast<unsigned char>(text[i + 1]) - 0x20);
      ++i;
    }
  }
}

void UpperCaseFirst(std::string& text, std::size_t from) {
  const bool twoBytes = static_cast<unsigned char>(text[from]) == 0xC3;
  UpperCase(text, from, std::min(text.size(), from + (twoBytes ? 2 : 1)));
}

// Zipf's law over the ranks 0..n-1: P(k) proportional to 1 / (k + 1)^s.
class TZipf {
 public:
  TZipf(std::size_t n, double s) : cumulative_(n) {
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) cumulative_[k] = sum += std::pow(k + 1.0, -s);
    for (double& c : cumulative_) c /= sum;
  }
  std::size_t Draw(TCorpusRandom& random) const {
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), random.Unit());
    return std::min<std::size_t>(it - cumulative_.begin(), cumulative_.size() - 1);
  }

 private:
  std::vector<double> cumulative_;
};

template <class T, std::size_t N>
const T& Pick(TCorpusRandom& random, const T (&items)[N]) {
  return items[random.Below(N)];
}

void WriteZipf(std::size_t lines, const char* path) {
  TCorpusRandom random(kSeed);
  const std::vector<std::string> vocabulary =
      contaparole::MakeVocabulary(kVocabularySize, random);
  const TZipf zipf(vocabulary.size(), kZipfExponent);

  static const char* const kElisions[] = {"l'", "dell'", "un'", "all'", "nell'",
                                          "c'", "d'",    "quest'", "l\xE2\x80\x99"};
  static const char* const kAfter[] = {",", ",", ",", ".", ".", ";", ":", "!", "?",
                                       "...", "\xC2\xBB", ")", "\""};
  static const char* const kBefore[] = {"\xC2\xAB", "(", "\"", "- "};

  TFileWriter out(path);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string& line = out.Line();
    // CR LF on about a quarter of the lines, as in a file edited on both sides.
    const bool crlf = random.Chance(0.25);
    const double kind = random.Unit();
    if (kind < 0.02) {
      out.EndLine(crlf);  // empty line
      continue;
    }
    if (kind < 0.03) {  // a number, a year or a price
      line += std::to_string(random.Below(random.Chance(0.5) ? 100 : 3000));
      if (random.Chance(0.2)) {
        line += ',';
        line += std::to_string(random.Below(100));
      }
      out.EndLine(crlf);
      continue;
    }
    if (random.Chance(0.01)) line += Pick(random, kBefore);
    if (random.Chance(0.03)) line += Pick(random, kElisions);
    const std::size_t wordStart = line.size();
    line += vocabulary[zipf.Draw(random)];
    if (random.Chance(0.003)) {
      UpperCase(line, wordStart, line.size());
    } else if (random.Chance(0.07)) {
      UpperCaseFirst(line, wordStart);
    }
    if (random.Chance(0.005)) line += std::to_string(random.Below(100));
    if (random.Chance(0.12)) line += Pick(random, kAfter);
    out.EndLine(crlf);
  }
  out.Close();
}

void WriteDistinct(std::size_t lines, const char* path) {
  TCorpusRandom random(kSeed + 1);
  std::unordered_set<std::string> seen;
  seen.reserve(lines);
  TFileWriter out(path);
  while (seen.size() < lines) {
    static const int kSyllables[] = {3, 3, 4, 4, 4, 5};
    std::string word = contaparole::MakeItalianWord(random, Pick(random, kSyllables));
    if (!seen.insert(word).second) continue;
    out.Line() += word;
    out.EndLine(false);
  }
  out.Close();
}

bool ParseCount(const char* text, std::size_t& count) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value > 2000000000ull) return false;
  count = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  if (argc != 4 || !ParseCount(argv[2], count) ||
      (std::string_view(argv[1]) != "zipf" && std::string_view(argv[1]) != "distinct")) {
    std::fputs("usage: contaparole-corpus zipf|distinct N FILE\n", stderr);
    return 2;
  }
  if (std::string_view(argv[1]) == "zipf") {
    WriteZipf(count, argv[3]);
  } else {
    WriteDistinct(count, argv[3]);
  }
  return 0;
}
