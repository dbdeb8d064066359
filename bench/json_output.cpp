/*
 * Streams the form's lists, labels and messages as one JSON object, followed by the CPU tier and
 * worker count. The writers append to the one string held by TBufferedOut, which passes it to the
 * file in pieces of about 1 MiB while a list is being written. Whatever is left goes out when the
 * buffer is destroyed as WriteFormJson returns.
 */
#include "json_output.h"

#include "cpu_tier.h"

namespace contaparole {

namespace {

// Lists run to millions of items: flush in pieces rather than build it all.
class TBufferedOut {
 public:
  // Borrows the stream: it is never closed here and must outlive this object.
  explicit TBufferedOut(std::FILE* out) : out_(out) {}
  ~TBufferedOut() { Flush(); }
  std::string& Text() { return text_; }
  // Called between items, so the text can pass 1 MiB by the length of the last item.
  void FlushIfFull() {
    if (text_.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    std::fwrite(text_.data(), 1, text_.size(), out_);
    text_.clear();
  }

 private:
  std::FILE* out_;
  std::string text_;
};

// The name goes in unescaped, so it must hold no quotes, backslashes or control bytes. An empty
// list gives "[]".
void WriteList(TBufferedOut& out, const char* name, const TWordList& list) {
  out.Text() += '"';
  out.Text() += name;
  out.Text() += "\": [";
  const int count = list.Count();
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.Text() += ", ";
    AppendJsonString(out.Text(), list.Items(i));
    out.FlushIfFull();
  }
  out.Text() += "]";
}

void WriteLabel(TBufferedOut& out, const char* name, const std::string& text) {
  out.Text() += '"';
  out.Text() += name;
  out.Text() += "\": ";
  AppendJsonString(out.Text(), text);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control bytes
    // below 0x20.
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void WriteFormJson(const THeadlessForm& form, std::FILE* file) {
  TBufferedOut out(file);
  out.Text() += "{";
  WriteList(out, "middle", form.Lists().List_Parole_Ripetute);
  out.Text() += ",\n";
  WriteList(out, "left", form.Lists().List_Parole_Singole);
  out.Text() += ",\n";
  WriteList(out, "right", form.Lists().List_Conta_Parole_Ripetute);
  out.Text() += ",\n\"labels\": {";
  WriteLabel(out, "Lab_N_Parole_Caricate",
             form.Caption(TLabel::Lab_N_Parole_Caricate));
  out.Text() += ", ";
  WriteLabel(out, "Lab_Parole_residue", form.Caption(TLabel::Lab_Parole_residue));
  out.Text() += ", ";
  WriteLabel(out, "Lab_Parole_Cancellate",
             form.Caption(TLabel::Lab_Parole_Cancellate));
  out.Text() += "},\n\"messages\": [";
  bool first = true;
  for (const std::string& message : form.Messages()) {
    if (!first) out.Text() += ", ";
    first = false;
    AppendJsonString(out.Text(), message);
  }
  // What ran it, on a line of its own, so that results are compared without it.
  out.Text() += "],\n\"machine\": {\"simd\": ";
  AppendJsonString(out.Text(), TierName(CpuTier()));
  // The first brace closes "machine", the second the whole object.
  out.Text() += ", \"workers\": " + std::to_string(form.Workers()) + "}}\n";
}

}  // namespace contaparole
