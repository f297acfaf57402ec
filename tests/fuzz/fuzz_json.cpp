// The JSON reader and writer on arbitrary text. A parsed document written back must parse to
// the same values and write to the same bytes again; every double's shortest text must read
// back to that double; a quoted string must read back to its (repaired) text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "omr/json/Failure.h"
#include "omr/json/Json.h"
#include "omr/json/Text.h"
#include "omr/json/Writer.h"

namespace {

using omr::json::Kind;
using omr::json::Value;

// Calls abort instead of using assert, so the checks still work in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Comparing bit patterns tells 0.0 from -0.0, which == treats as equal.
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Numbers beyond the range of a double cannot be written: they go out as null.
void Escribir(omr::json::Writer& w, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: w.Null(); return;
    case Kind::False: w.Bool(false); return;
    case Kind::True: w.Bool(true); return;
    case Kind::Number: {
      const double d = v.GetDouble();
      if (std::isfinite(d)) w.Double(d);
      else w.Null();
      return;
    }
    case Kind::String: w.String(v.GetString()); return;
    case Kind::Array:
      w.StartArray();
      for (const Value* e : v.Elements()) Escribir(w, *e);
      w.EndArray();
      return;
    case Kind::Object:
      w.StartObject();
      for (const auto& m : v.Members()) {
        w.Name(m.name);
        Escribir(w, *m.value);
      }
      w.EndObject();
      return;
  }
}

// Not symmetric: a is the first parse and b the parse of what was written from it. A non-finite
// number in a must have become null in b, so that case comes before the comparison of kinds.
bool Igual(const Value& a, const Value& b) {
  if (a.kind() == Kind::Number && !std::isfinite(a.GetDouble())) return b.IsNull();
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Number: return Bits(a.GetDouble()) == Bits(b.GetDouble());
    case Kind::String: return a.GetString() == b.GetString();
    case Kind::Array: {
      if (a.Size() != b.Size()) return false;
      for (size_t i = 0; i < a.Size(); ++i)
        if (!Igual(a[i], b[i])) return false;
      return true;
    }
    case Kind::Object: {
      const auto& ma = a.Members();
      const auto& mb = b.Members();
      if (ma.size() != mb.size()) return false;
      // Members are paired by position, so a changed order or a dropped duplicate name counts as a
      // difference.
      for (size_t i = 0; i < ma.size(); ++i)
        if (ma[i].name != mb[i].name || !Igual(*ma[i].value, *mb[i].value)) return false;
      return true;
    }
    // Null, true and false hold nothing beyond their kind, which already matched.
    default: return true;
  }
}

// Strips just the four characters JSON counts as whitespace; isspace would also take vertical tab
// and form feed.
std::string_view SinBlancos(std::string_view s) {
  const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
  return s;
}

void IdaYVuelta(std::string_view texto) {
  std::optional<omr::json::Document> doc;
  try {
    doc.emplace(omr::json::Document::Parse(texto));
  } catch (const omr::Failure& f) {
    // Arbitrary input may be refused, but only as a syntax failure; another kind aborts.
    Check(f.kind() == omr::FailureKind::Syntax);
    return;
  }
  const Value& raiz = doc->Root();
  // The root's raw text must be the input without its outer blanks, so " [1] " gives "[1]".
  Check(raiz.Raw() == SinBlancos(texto));

  std::string uno;
  omr::json::Writer w1(uno);
  Escribir(w1, raiz);
  Check(w1.Complete());

  // Outside the try on purpose: a failure to parse the writer's own output escapes and ends the
  // run as a crash.
  const omr::json::Document otro = omr::json::Document::Parse(uno);
  Check(Igual(raiz, otro.Root()));
  std::string dos;
  omr::json::Writer w2(dos);
  Escribir(w2, otro.Root());
  // The second text is compared with the first, not with the input, whose spacing and number
  // spelling need not survive.
  Check(uno == dos);
}

// Takes the first eight bytes as a double, so the fuzzer can reach any bit pattern, including NaN
// and infinities; shorter input is skipped.
void Numero(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return;
  double v;
  std::memcpy(&v, data, sizeof v);
  if (!std::isfinite(v)) {
    try {
      omr::json::FormatDouble(v);
    } catch (const omr::Failure& f) {
      Check(f.kind() == omr::FailureKind::Argument);
      return;
    }
    std::abort();  // a non-finite double must be refused
  }
  const std::string texto = omr::json::FormatDouble(v);
  Check(Bits(omr::json::Document::Parse(texto).Root().GetDouble()) == Bits(v));
}

void Cadena(std::string_view bytes) {
  std::string q;
  omr::json::AppendQuoted(q, bytes);
  // Compared with the repaired text because the bytes may not be valid UTF-8.
  Check(omr::json::Document::Parse(q).Root().GetString() == omr::json::SanitizeUtf8(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The explicit size keeps zero bytes inside the text.
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  IdaYVuelta(texto);
  Numero(data, size);
  Cadena(texto);
  (void)omr::json::ParseFixedDouble(texto);
  (void)omr::json::ParseInt32(texto);
  return 0;
}
