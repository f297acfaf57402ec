#include "omr/model/Plantilla.h"

#include "omr/json/Text.h"
#include "omr/model/Rounding.h"

namespace omr {
namespace {

using json::Value;

// Every element must be a JSON number; any other kind (a numeric string too) is an
// invalid operation.
std::vector<double> NumbersOf(const Value& array) {
  std::vector<double> out;
  out.reserve(array.Size());
  for (const Value* e : array.Elements()) out.push_back(e->GetDouble());
  return out;
}

// The text of a JSON string; any other kind counts as absent.
std::string TextOr(const Value& obj, std::string_view name, std::string fallback) {
  const Value* v = obj.Find(name);
  return v && v->IsString() ? v->GetString() : fallback;
}

// "options" must be an array when present, null included. Strings give their decoded
// text, every other value its source text as written ("1.50" stays "1.50").
std::vector<std::string> Labels(const Value& obj) {
  const Value* v = obj.Find("options");
  if (!v) return {};
  if (!v->IsArray()) Fail(FailureKind::InvalidOperation, "The \"options\" member must be a JSON array.");
  std::vector<std::string> out;
  out.reserve(v->Size());
  for (const Value* e : v->Elements()) out.emplace_back(e->IsString() ? e->GetString() : std::string(e->Raw()));
  return out;
}

Plantilla::Bloque LeerBloque(const Value& v) {
  Plantilla::Bloque b;
  b.name = TextOr(v, "name", "");  // the first lookup refuses a non-object
  b.type = TextOr(v, "type", "");
  b.options = Labels(v);
  b.question_start = Truncate(Plantilla::Num(v, "question_start").value_or(1));
  b.num_questions = Truncate(Plantilla::Num(v, "num_questions").value_or(0));
  b.origin = Plantilla::Nums(v, "origin");
  b.question_step = Plantilla::Nums(v, "question_step");
  b.option_step = Plantilla::Nums(v, "option_step");
  b.ring_r = Plantilla::Num(v, "ring_r");
  return b;
}

}  // namespace

std::optional<double> Plantilla::Num(const Value& obj, std::string_view name) {
  const Value* v = obj.Find(name);
  if (!v) return std::nullopt;
  if (v->IsNumber()) return v->GetDouble();
  if (v->IsString()) return json::ParseFixedDouble(v->GetString());
  return std::nullopt;
}

std::vector<double> Plantilla::Nums(const Value& obj, std::string_view name) {
  const Value* v = obj.Find(name);
  if (!v || !v->IsArray()) return {};
  return NumbersOf(*v);
}

bool Plantilla::NoVacio(const Value& obj, std::string_view name) {
  const Value* v = obj.Find(name);
  if (!v) return false;
  switch (v->kind()) {
    case json::Kind::Null:
    case json::Kind::False: return false;
    case json::Kind::True: return true;
    case json::Kind::Number: return v->GetDouble() != 0;
    case json::Kind::String: return !v->GetString().empty() && v->GetString() != "0";
    case json::Kind::Array: return v->Size() != 0;
    case json::Kind::Object: return !v->Members().empty();
  }
  return false;
}

Plantilla Plantilla::DesdeJson(const Value& root) {
  Plantilla p;
  p.page_width = Num(root, "page_width").value_or(0);  // refuses a root that is not an object
  p.page_height = Num(root, "page_height").value_or(0);
  p.dropout_channel = TextOr(root, "dropout_channel", "red");
  p.bubble_radius = Num(root, "bubble_radius");
  p.fill_threshold = Num(root, "fill_threshold");
  p.reg_size = Num(root, "reg_size");
  p.mark_x = Num(root, "mark_x");
  p.mark_x_right = Num(root, "mark_x_right");
  p.mark_w = Num(root, "mark_w");
  p.mark_h = Num(root, "mark_h");
  p.row_marks = Nums(root, "row_marks");
  p.header_row_marks = Nums(root, "header_row_marks");
  p.codigo = NoVacio(root, "codigo");

  if (const Value* reg = root.Find("registration"); reg && reg->IsArray()) {
    for (const Value* e : reg->Elements()) {
      if (!e->IsArray()) Fail(FailureKind::InvalidOperation, "Each \"registration\" entry must be a JSON array.");
      p.registration.push_back(NumbersOf(*e));
    }
  }

  // A truthy value that is not an object fails at the lookup of "x".
  if (NoVacio(root, "orientacion")) {
    const Value& o = *root.Find("orientacion");
    Orientacion box;
    box.x = Num(o, "x").value_or(0);
    box.y = Num(o, "y").value_or(0);
    box.w = Num(o, "w");
    box.h = Num(o, "h");
    p.orientacion = box;
  }

  if (const Value* blocks = root.Find("blocks"); blocks && blocks->IsArray()) {
    p.blocks.reserve(blocks->Size());
    for (const Value* e : blocks->Elements()) p.blocks.push_back(LeerBloque(*e));
  }
  return p;
}

Plantilla Plantilla::DesdeJson(std::string_view json) {
  const json::Document doc = json::Document::Parse(json);
  return DesdeJson(doc.Root());
}

}  // namespace omr
