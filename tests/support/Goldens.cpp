/*
 * Keeps a fixed list of test sheets, runs the reader program on one of them and checks the JSON it
 * prints against what was painted. Each entry carries a function that paints its sheet from a
 * template and returns the file bytes together with the upright truth and the turn the reader
 * should report. Documento writes those bytes to a temporary directory, runs the program in a
 * child process and returns its output. Discrepancias derives the expected fields, answers, review
 * items, code and geometry from the truth and returns one line per disagreement, so an empty list
 * means agreement.
 */
#include "tests/support/Goldens.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>
#include <utility>

#include "omr/json/Json.h"
#include "tests/support/Archivo.h"
#include "tests/support/Foto.h"

namespace omr::pintor {
namespace {

// Small enough that the whole list reads in a few seconds, large enough for the code line.
constexpr int32_t kAncho = 1000;

// Without an argument the code stays unset, which is how the sheets with no printed code are made.
OpcionesHoja Opciones(std::optional<int32_t> codigo = std::nullopt) {
  OpcionesHoja o;
  o.ancho = kAncho;
  o.codigo = codigo;
  return o;
}

// The file keeps the pixels as they are, while the truth is turned upright, because the reader's
// coordinates are compared in the upright image. The turn applied to the truth is also the one the
// reader must report.
HojaGolden ComoPng(const Hoja& h) {
  const int32_t giro = h.GiroQueEndereza();
  return {Png(h.imagen), ".png", giro ? Girar(h, giro) : h, giro};
}

// A camera held sideways: the pixels turned, the Exif tag saying how to undo it.
HojaGolden ComoJpgExif(const Hoja& derecha, int32_t giro) {
  // The truth is the sheet before the turn, and the expected giro is 0: once the tag has been
  // obeyed on loading, there is nothing left to straighten.
  const Hoja girada = Girar(derecha, giro);
  return {ConOrientacionExif(Jpg(girada.imagen), ExifQueDeshace(giro)), ".jpg", derecha, 0};
}

Golden G(std::string nombre, std::string plantilla, std::string que, std::function<HojaGolden(const Plantilla&)> f) {
  return {std::move(nombre), std::move(plantilla), std::move(que), std::move(f)};
}

// Building the list paints nothing; it only stores functions that paint when called. Each one uses
// its own fixed seed, so a sheet comes out the same on each call. Changing a seed or a mark
// changes the file and with it the document the reader prints.
std::vector<Golden> Lista() {
  std::vector<Golden> v;
  // Two answer blocks of 10 questions (A-D), no header, no code, no orientation box.
  v.push_back(G("hoja20_limpia", "hoja20", "clean PNG, one mark per question", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 2001, o);
    return ComoPng(PintarHoja(p, o));
  }));
  v.push_back(G("hoja20_rotada", "hoja20", "PNG turned 1.5 degrees, a few blanks", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    // The last argument asks for some questions to be left blank, so this sheet also exercises the
    // "blank" review items.
    MarcarAlAzar(p, 2002, o, true);
    // A small tilt is not a quarter turn: it leaves giro alone and moves the truth points along
    // with the pixels.
    return ComoPng(Rotar(PintarHoja(p, o), 1.5));
  }));
  v.push_back(G("hoja20_giro90", "hoja20", "PNG given a quarter turn", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 2003, o);
    return ComoPng(Girar(PintarHoja(p, o), 90));
  }));
  v.push_back(G("hoja20_exif6", "hoja20", "JPEG turned 90 with Exif orientation 6", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 2004, o);
    return ComoJpgExif(PintarHoja(p, o), 90);
  }));
  v.push_back(G("hoja20_blancos", "hoja20", "nothing marked", [](const Plantilla& p) {
    return ComoPng(PintarHoja(p, Opciones()));
  }));
  v.push_back(G("hoja20_dobles", "hoja20", "four double marks", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 2006, o);
    // Block, question and options count from 0, so this marks A and B in the third question of the
    // first block, and "A|B" is expected. The chosen marks go in after the random ones, which
    // could otherwise replace them.
    o.Marcar(0, 2, Marca::Dos(0, 1));
    o.Marcar(0, 7, Marca::Dos(1, 3));
    o.Marcar(1, 4, Marca::Dos(0, 3));
    o.Marcar(1, 9, Marca::Dos(2, 3));
    return ComoPng(PintarHoja(p, o));
  }));
  v.push_back(G("hoja20_borron", "hoja20", "three erasures beside a mark", [](const Plantilla& p) {
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 2007, o);
    o.Marcar(0, 1, Marca::Borron(1, 3));
    o.Marcar(0, 5, Marca::Borron(0, 2));
    o.Marcar(1, 2, Marca::Borron(3, 0));
    return ComoPng(PintarHoja(p, o));
  }));

  // Header (matricula digits, grupo, modalidad), three answer blocks of 20 (A-E), code line and
  // orientation box. Blocks: 0 matricula, 1 grupo, 2 modalidad, 3..5 respuestas_1..3.
  v.push_back(G("hoja60_limpia", "hoja60", "clean PNG, code 1234, every question marked", [](const Plantilla& p) {
    OpcionesHoja o = Opciones(1234);
    MarcarAlAzar(p, 6001, o);
    return ComoPng(PintarHoja(p, o));
  }));
  v.push_back(G("hoja60_rotada", "hoja60", "PNG turned -1.2 degrees, code 777, a few blanks", [](const Plantilla& p) {
    OpcionesHoja o = Opciones(777);
    MarcarAlAzar(p, 6002, o, true);
    return ComoPng(Rotar(PintarHoja(p, o), -1.2));
  }));
  v.push_back(G("hoja60_giro270", "hoja60", "PNG given three quarter turns, code 60001", [](const Plantilla& p) {
    OpcionesHoja o = Opciones(60001);
    MarcarAlAzar(p, 6003, o);
    return ComoPng(Girar(PintarHoja(p, o), 270));
  }));
  v.push_back(G("hoja60_exif6", "hoja60", "JPEG turned 90 with Exif orientation 6, code 4242", [](const Plantilla& p) {
    OpcionesHoja o = Opciones(4242);
    MarcarAlAzar(p, 6004, o);
    return ComoJpgExif(PintarHoja(p, o), 90);
  }));
  v.push_back(G("hoja60_blancos", "hoja60", "nothing marked, code 31", [](const Plantilla& p) {
    return ComoPng(PintarHoja(p, Opciones(31)));
  }));
  v.push_back(G("hoja60_dobles", "hoja60", "doubles in a digit, the group and three answers, code 2048",
                [](const Plantilla& p) {
                  OpcionesHoja o = Opciones(2048);
                  MarcarAlAzar(p, 6006, o);
                  // A double in the third digit column: the expected matricula has "?" in that
                  // place and a review item "ambiguous".
                  o.Marcar(0, 2, Marca::Dos(3, 7));
                  // The group holds a single value, so a double there expects null and the item
                  // "grupo/double".
                  o.Marcar(1, 0, Marca::Dos(0, 2));
                  o.Marcar(3, 4, Marca::Dos(0, 4));
                  o.Marcar(4, 10, Marca::Dos(1, 2));
                  o.Marcar(5, 19, Marca::Dos(3, 4));
                  return ComoPng(PintarHoja(p, o));
                }));
  v.push_back(G("hoja60_borron", "hoja60", "erasures beside a mark in a digit, the modality and three answers, code 999",
                [](const Plantilla& p) {
                  OpcionesHoja o = Opciones(999);
                  MarcarAlAzar(p, 6007, o);
                  o.Marcar(0, 4, Marca::Borron(5, 8));
                  o.Marcar(2, 0, Marca::Borron(1, 0));
                  o.Marcar(3, 0, Marca::Borron(2, 0));
                  o.Marcar(3, 8, Marca::Borron(4, 1));
                  o.Marcar(4, 5, Marca::Borron(0, 3));
                  return ComoPng(PintarHoja(p, o));
                }));
  v.push_back(G("hoja60_codigo_malo", "hoja60", "code 12345 printed with a wrong check bit", [](const Plantilla& p) {
    OpcionesHoja o = Opciones(12345);
    // The code stays set in the truth, and this flag makes Discrepancias expect "ilegible" with a
    // null id instead of the number.
    o.crcErroneo = true;
    MarcarAlAzar(p, 6008, o);
    return ComoPng(PintarHoja(p, o));
  }));
  v.push_back(G("hoja60_sin_codigo", "hoja60", "no code printed on a sheet that expects one", [](const Plantilla& p) {
    // The template has a code but the sheet has none, so "ausente" is expected and not "ilegible".
    OpcionesHoja o = Opciones();
    MarcarAlAzar(p, 6009, o);
    return ComoPng(PintarHoja(p, o));
  }));
  return v;
}

// The separator depends on the position and not on the text so far, so an empty first element
// still gets one after it.
std::string Unir(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
  return s;
}

// Strings come back in quotes and other values as their raw JSON text. A member that is not there
// gives "<missing>", which keeps it apart from a JSON null.
std::string Texto(const json::Value* v) {
  if (!v) return "<missing>";
  if (v->IsString()) return "\"" + v->GetString() + "\"";
  return std::string(v->Raw());
}

// Writes a painted value in the same form as Texto, so the two can be compared as text; no value
// equals a JSON null.
std::string Citar(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "null"; }

// Follows member names down from v and gives null as soon as a step is missing or is not an
// object. The pointer leads into the parsed document and must not outlive it.
const json::Value* Ruta(const json::Value& v, std::initializer_list<const char*> nombres) {
  const json::Value* x = &v;
  for (const char* n : nombres) {
    if (!x->IsObject()) return nullptr;
    x = x->Find(n);
    if (!x) return nullptr;
  }
  return x;
}

// Empty for a missing member or one that is not a number. An empty optional differs from any
// number, so the comparisons below report it without a separate test.
std::optional<int32_t> Entero(const json::Value* v) {
  if (!v || !v->IsNumber()) return std::nullopt;
  return v->TryGetInt32();
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its entries stay
// valid.
const std::vector<Golden>& Goldens() {
  static const std::vector<Golden> lista = Lista();
  return lista;
}

std::string Documento(const std::string& exe, const std::string& raiz, const Golden& g, const HojaGolden& h) {
  // mkdtemp replaces the X's in place, so the path must be a writable string; afterwards it names
  // the new directory.
  std::string dir = (std::filesystem::temp_directory_path() / "zelto-golden-XXXXXX").string();
  if (!::mkdtemp(dir.data())) throw std::runtime_error("cannot make a temporary directory");
  const std::string hoja = dir + "/" + g.nombre + h.extension;
  Guardar(hoja, h.archivo);
  // Named strings, prepared before the fork, because argv in the child holds only pointers to
  // their characters.
  const std::string argImagen = "--imagen=" + hoja, argPlantilla = "--plantilla=" + g.RutaPlantilla();

  int tubo[2];
  if (::pipe(tubo) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  // The child makes the pipe its standard output and then closes both original ends. Its error
  // output still goes where the parent's does.
  if (pid == 0) {
    ::dup2(tubo[1], 1);
    ::close(tubo[0]);
    ::close(tubo[1]);
    // Relative paths, that of the program included, are resolved from raiz after this. _exit is
    // used because the child holds a copy of the parent's state and must not run its exit handlers
    // or flush its buffers. Code 127 tells the parent that the program did not start.
    if (::chdir(raiz.c_str()) != 0) ::_exit(127);
    const char* argv[] = {exe.c_str(), argImagen.c_str(), argPlantilla.c_str(), nullptr};
    ::execv(exe.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(tubo[1]);
  std::string out;
  char buf[65536];
  // Reads until end of file, which comes only because the parent has closed its own write end. The
  // wait has to follow the reading: a child with more output than the pipe can hold would block,
  // and the parent would wait for it for ever.
  for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      // A signal can interrupt a read without any data being lost, so it is tried again; any other
      // error ends the reading.
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(tubo[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  // Removed before the status is checked, so a program that fails to run leaves no directory
  // behind.
  std::filesystem::remove_all(dir);
  // Only a program that did not start or did not exit normally is an error here. With any other
  // exit code the output is returned for the caller to judge.
  if (pid < 0 || !WIFEXITED(st) || WEXITSTATUS(st) == 127) throw std::runtime_error("cannot run " + exe);
  return out;
}

// Replaces the number after the first "ms" key with 0 and keeps the rest byte for byte: "ms":184,
// becomes "ms":0, and a text without the key comes back unchanged. The number is taken to be
// whole, with an optional minus sign.
std::string SinMs(std::string_view doc) {
  // "ms" is the fourth root member; only fixed texts stand before it.
  constexpr std::string_view clave = "\"ms\":";
  const size_t i = doc.find(clave);
  if (i == std::string_view::npos) return std::string(doc);
  size_t j = i + clave.size();
  if (j < doc.size() && doc[j] == '-') ++j;
  while (j < doc.size() && doc[j] >= '0' && doc[j] <= '9') ++j;
  return std::string(doc.substr(0, i + clave.size())) + "0" + std::string(doc.substr(j));
}

std::vector<std::string> Discrepancias(const Plantilla& p, const HojaGolden& h, std::string_view texto) {
  std::vector<std::string> d;
  // Declared outside the try block because the pointers taken from it are used to the end of the
  // function.
  std::optional<json::Document> doc;
  try {
    doc.emplace(json::Document::Parse(texto));
  } catch (const std::exception& e) {
    return {std::string("not JSON: ") + e.what()};
  }
  const json::Value& raiz = doc->Root();
  // Without a successful result there is nothing to compare, so only the start of the text is
  // reported.
  if (!raiz.IsObject() || Texto(raiz.Find("ok")) != "true") return {"not a result document: " + std::string(texto.substr(0, 200))};
  const json::Value* result = raiz.Find("result");
  const json::Value* diag = raiz.Find("diag");
  const json::Value* cajas = Ruta(raiz, {"cajas", "cajas"});
  if (!result || !diag || !cajas) return {"result, diag or cajas missing"};

  // What the pencil says, question by question, and the review items that follow from it.
  std::vector<std::string> revisionEsperada;
  // An erased residue beside the mark may be dark enough to count as partial: the mark is then
  // read as faint, which is right too.
  std::set<std::string> tolerados;
  std::map<std::string, std::optional<std::string>> campos;
  std::map<int32_t, std::optional<std::string>> respuestas;
  // Blocks are taken in template order and questions in painted order. The expected review items
  // are built along the way, and the reader's list must have the same order.
  for (size_t b = 0; b < p.blocks.size(); ++b) {
    const Plantilla::Bloque& bloque = p.blocks[b];
    std::vector<const VerdadPregunta*> qs;
    for (const VerdadPregunta& q : h.derecha.preguntas)
      if (q.bloque == static_cast<int32_t>(b)) qs.push_back(&q);
    using E = VerdadPregunta::Estado;
    if (bloque.type == "digits") {
      std::string t, estado = "ok";
      for (const VerdadPregunta* q : qs) {
        if (q->estado == E::Dos) estado = "ambiguous";
        if (q->estado == E::Blanco) estado = "incomplete";
        // Columns 4, double, 7 give "4?7" and the expected item "matricula/ambiguous=4?7".
        t += q->estado == E::Una || q->estado == E::BorronMasUna ? q->marcadas[0] : "?";
      }
      campos[bloque.name] = t;
      if (estado != "ok") revisionEsperada.push_back(bloque.name + "/" + estado + "=" + t);
      // Only a field with no other trouble earns this tolerance. The tolerated item carries the
      // full correct digits, so one with a wrong digit is still reported.
      for (const VerdadPregunta* q : qs)
        if (estado == "ok" && q->estado == E::BorronMasUna) tolerados.insert(bloque.name + "/ambiguous=" + t);
    } else if (bloque.name == "grupo" || bloque.name == "modalidad") {
      // A block with no painted questions sets no expectation here, and its field is then expected
      // to be null.
      if (qs.empty()) continue;
      const VerdadPregunta& q = *qs[0];
      campos[bloque.name] = q.estado == E::Una || q.estado == E::BorronMasUna ? std::optional(q.marcadas[0]) : std::nullopt;
      if (q.estado == E::Blanco) revisionEsperada.push_back(bloque.name + "/blank");
      if (q.estado == E::Dos) revisionEsperada.push_back(bloque.name + "/double");
      if (q.estado == E::BorronMasUna) tolerados.insert(bloque.name + "/faint");
    } else {
      for (const VerdadPregunta* q : qs) {
        const std::string campo = "pregunta " + std::to_string(q->numero);
        if (q->estado == E::Blanco) {
          respuestas[q->numero] = std::nullopt;
          revisionEsperada.push_back(campo + "/blank");
        } else if (q->estado == E::Dos) {
          respuestas[q->numero] = Unir(q->marcadas, "|");
          revisionEsperada.push_back(campo + "/double");
        } else {
          respuestas[q->numero] = q->marcadas[0];
          // An item is tolerated, not required: the reading passes with or without it, as long as
          // the answer is right.
          if (q->estado == E::BorronMasUna) tolerados.insert(campo + "/faint");
        }
      }
    }
  }

  // Fields.
  for (const char* f : {"matricula", "grupo", "modalidad", "examen"}) {
    const auto it = campos.find(f);
    // A field that the template lacks must still be present in the result as null; leaving it out
    // reads as "<missing>" and is reported.
    const std::string esperado = it == campos.end() ? "null" : Citar(it->second);
    const std::string leido = Texto(result->Find(f));
    if (leido != esperado) d.push_back(std::string("field ") + f + ": read " + leido + ", painted " + esperado);
  }

  // Answers: exactly the painted questions, each with its painted value.
  const json::Value* answers = result->Find("answers");
  if (!answers || !answers->IsObject()) {
    d.push_back("answers missing");
  } else {
    // The loop below visits only painted questions, so an invented extra answer shows up only in
    // this count.
    if (answers->Members().size() != respuestas.size())
      d.push_back("answers: " + std::to_string(answers->Members().size()) + " members, " +
                  std::to_string(respuestas.size()) + " questions painted");
    for (const auto& [n, v] : respuestas) {
      const std::string leido = Texto(answers->Find(std::to_string(n)));
      if (leido != Citar(v)) d.push_back("answer " + std::to_string(n) + ": read " + leido + ", painted " + Citar(v));
    }
  }

  // Review items, in order: the sheet's own (none expected on these sheets), then the questions.
  std::vector<std::string> revision;
  if (const json::Value* rv = result->Find("review"); rv && rv->IsArray()) {
    for (const json::Value* it : rv->Elements()) {
      const json::Value* field = it->Find("field");
      const json::Value* issue = it->Find("issue");
      // Each item becomes one string, field/issue, then =value and the detail in brackets when
      // they are there. An unexpected value or detail therefore makes the item differ.
      std::string s = (field && field->IsString() ? field->GetString() : Texto(field)) + "/" +
                      (issue && issue->IsString() ? issue->GetString() : Texto(issue));
      if (const json::Value* v = it->Find("value"); v && v->IsString()) s += "=" + v->GetString();
      if (const json::Value* v = it->Find("detalle"); v && v->IsString()) s += " (" + v->GetString() + ")";
      // Tolerated items are dropped before the comparison, and what remains must match in content,
      // number and order.
      if (!tolerados.count(s)) revision.push_back(s);
    }
  }
  if (revision != revisionEsperada)
    d.push_back("review: read [" + Unir(revision, ", ") + "], painted [" + Unir(revisionEsperada, ", ") + "]");

  // Code.
  std::string codigo = "{\"estado\":\"ausente\",\"id\":null}";
  // Code 1234 printed correctly expects {"estado":"ok","id":1234}. The comparison is on raw text,
  // so spacing and the order of the members count too.
  if (p.codigo && h.derecha.codigo)
    codigo = h.derecha.crcErroneo ? "{\"estado\":\"ilegible\",\"id\":null}"
                                  : "{\"estado\":\"ok\",\"id\":" + std::to_string(*h.derecha.codigo) + "}";
  if (Texto(result->Find("codigo")) != codigo)
    d.push_back("codigo: read " + Texto(result->Find("codigo")) + ", painted " + codigo);
  // The diagnostics repeat the code, and both copies must agree even when the value itself was
  // already reported as wrong.
  if (Texto(diag->Find("_codigo")) != Texto(result->Find("codigo")))
    d.push_back("_codigo " + Texto(diag->Find("_codigo")) + " differs from codigo");

  // Turn, size and corner marks.
  if (Entero(diag->Find("_giro")) != h.giro)
    d.push_back("_giro: read " + Texto(diag->Find("_giro")) + ", expected " + std::to_string(h.giro));
  // The size of the upright sheet: for a file given a quarter turn, width and height are swapped
  // with respect to its pixels.
  const int32_t W = h.derecha.imagen.W(), H = h.derecha.imagen.H();
  if (Entero(Ruta(raiz, {"cajas", "w"})) != W || Entero(Ruta(raiz, {"cajas", "h"})) != H)
    d.push_back("cajas w/h: read " + Texto(Ruta(raiz, {"cajas", "w"})) + "x" + Texto(Ruta(raiz, {"cajas", "h"})) +
                ", image " + std::to_string(W) + "x" + std::to_string(H));
  // The names follow the order of the registration marks in the truth: clockwise from the top
  // left.
  const char* nombres[] = {"tl", "tr", "br", "bl"};
  for (size_t i = 0; i < 4 && i < h.derecha.registro.size(); ++i) {
    const json::Value* c = Ruta(*diag, {"_corners", nombres[i]});
    if (!c || !c->IsArray() || c->Size() != 2) {
      d.push_back(std::string("corner ") + nombres[i] + " missing");
      continue;
    }
    const Point t = h.derecha.registro[i];
    const double e = std::hypot((*c)[0].GetDouble() - t.x, (*c)[1].GetDouble() - t.y);
    // Up to 2 pixels of straight-line distance are accepted. The negated test also reports a
    // distance that is NaN.
    if (!(e <= 2)) d.push_back(std::string("corner ") + nombres[i] + " " + std::string(c->Raw()) + " is " +
                               std::to_string(e) + " px from the painted centre");
  }

  // Bubble centres (whole pixels after the ring search) against the painted ones, and boxes.
  double peor = 0;
  std::string dondePeor;
  double yCabeza = -1;
  for (const VerdadPregunta& q : h.derecha.preguntas) {
    const Plantilla::Bloque& bloque = p.blocks[q.bloque];
    const json::Value* lista = diag->Find(bloque.name);
    if (!lista || !lista->IsArray()) {
      d.push_back("diag." + bloque.name + " missing");
      break;
    }
    // The diagnostics list the bubbles of a block in one flat array, so the bubbles of earlier
    // questions are counted first. With 4 options each, those of question index 3 start at
    // position 12.
    size_t base = 0;
    for (const VerdadPregunta& r : h.derecha.preguntas)
      if (r.bloque == q.bloque && r.pregunta < q.pregunta) base += r.centros.size();
    for (size_t k = 0; k < q.centros.size(); ++k) {
      if (base + k >= lista->Size()) break;
      const json::Value& b = (*lista)[base + k];
      // Elements 1 and 2 of an entry are x and y. The larger of the two offsets counts, so a
      // bubble off by 1 and 2 pixels has an error of 2.
      const double e = std::max(std::fabs(b[1].GetDouble() - q.centros[k].x), std::fabs(b[2].GetDouble() - q.centros[k].y));
      // Only the worst bubble is kept, so a shifted block gives one line and not one per bubble.
      if (e > peor) {
        peor = e;
        dondePeor = bloque.name + " question " + std::to_string(q.numero) + " option " + bloque.options[k];
      }
    }
    if (EsBloqueRespuestas(bloque.name)) {
      const json::Value* caja = cajas->Find(std::to_string(q.numero));
      if (!caja || !caja->IsArray() || caja->Size() != 4) {
        d.push_back("box of question " + std::to_string(q.numero) + " missing");
        continue;
      }
      // The box is left, top, right, bottom, and each painted centre must lie strictly inside it.
      for (const Point& c : q.centros)
        if (!(c.x > (*caja)[0].GetDouble() && c.y > (*caja)[1].GetDouble() && c.x < (*caja)[2].GetDouble() &&
              c.y < (*caja)[3].GetDouble()))
          d.push_back("box of question " + std::to_string(q.numero) + " " + std::string(caja->Raw()) +
                      " misses a painted centre");
    } else {
      // Bubbles outside the answer blocks belong to the header; the lowest of their centres is
      // kept for the check of the header box.
      for (const Point& c : q.centros) yCabeza = std::max(yCabeza, c.y);
    }
  }
  if (peor > 2) d.push_back("bubble centre off by " + std::to_string(peor) + " px at " + dondePeor);
  const json::Value* cab = Ruta(raiz, {"cajas", "encabezado"});
  const std::optional<int32_t> fondoCab = cab && cab->IsArray() && cab->Size() == 4 ? Entero(&(*cab)[3]) : std::nullopt;
  // With header bubbles the bottom of the box must lie below the lowest centre. Without them
  // yCabeza is still -1, and the bottom must be a fifth of the height, rounded: 283 for a height
  // of 1414.
  if (!fondoCab || (yCabeza >= 0 ? !(*fondoCab > yCabeza) : *fondoCab != static_cast<int32_t>(std::lround(0.2 * H))))
    d.push_back("header box " + Texto(cab) + " does not cover the header bubbles");
  return d;
}

}  // namespace omr::pintor
