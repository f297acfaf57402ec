// Hostile inputs through the built program: every one is answered quickly with exactly one
// error object or one result document, the exit status that goes with it, and nothing on
// standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "omr/json/Json.h"
#include "tests/app/hoja_chica.h"
#include "tests/app/proceso.h"

using namespace omr_test;

namespace {

// Selects the branch of the final switch in the test. The branches differ in strictness: Lectura
// compares the whole output byte for byte, Inesperado and Pedido search the error for `mensaje`,
// and Resultado and Imagen do not read `mensaje` at all.
enum class Espera {
  Resultado,   // a result document, status 0
  Lectura,     // the reading failure with exactly `texto`, status 2
  Inesperado,  // "lectura" false, the error holding `texto`, status 1
  Pedido,      // server only: "Pedido inválido: " and then `texto` somewhere
  // Leaves the outcome open because a decoder may salvage part of a cut JPEG. An error with
  // "lectura" false still fails the case.
  Imagen,      // what the decoder makes of damaged data: a result document or a reading failure
};

// The table in Casos() fills this by position, so a reordered field shifts every row. New fields
// belong at the end with a default, like `extra` and `omitir`, so that existing rows still
// compile. `nombre` must be unique and made of letters, digits and underscores: it becomes both
// the gtest name and the file name of the template.
struct Caso {
  const char* nombre;
  bool servidor;
  // Resolved with Ruta() when the case runs. Server cases leave it empty, since their image path
  // is already inside the request line.
  std::string imagen;                 // a file of the suite directory; an absolute path as it is
  // A function rather than a string, so that the 64 MB texts are built only while their own case
  // runs and not for the whole table at registration.
  std::function<std::string()> texto; // the template text, or for the server the whole request line
  Espera espera;
  // For Inesperado and Pedido an empty text is found at position 0 of any error, so it checks only
  // the kind of error.
  std::string mensaje;
  // Appended after --imagen and --plantilla; the server branch does not use it.
  std::vector<std::string> extra = {};
  const char* omitir = nullptr;       // a known fault, reported and awaiting its fix
};

// Set by SetUpTestSuite, which runs after gtest has evaluated Casos(). The table must therefore
// hold bare file names and call Ruta() only inside the `texto` functions; a call made while the
// table is built would see an empty directory.
std::string gDir;
// "hoja.png" becomes gDir + "/hoja.png", while "/nada/hoja.png" and the empty name come back
// unchanged.
std::string Ruta(const std::string& nombre) { return nombre.empty() || nombre[0] == '/' ? nombre : gDir + "/" + nombre; }

std::string T(const Cambios& c = {}) { return PlantillaChica(c); }
// Only the answer block takes the changes; the group block stays at its base of one question with
// three options, which counts towards the totals of the whole template.
std::string Bloques(const Cambios& resp) { return Lista(BloqueGrupo() + "," + BloqueRespuestas(resp)); }
// Objeto replaces a member as raw text and does not merge inside it, so changing one field of a
// block means supplying the whole "blocks" list again.
std::string Resp(const Cambios& resp) { return T({{"blocks", Bloques(resp)}}); }
// Anidado(2) gives "[[]]". Placed in a member of the template it sits one level down, so
// Anidado(63) makes a template 64 deep, and inside a server request 65 deep.
std::string Anidado(size_t n) { return std::string(n, '[') + std::string(n, ']'); }
// Puts the separator between the copies and none at the ends: three copies of "500" give
// "500,500,500", ready for Lista(). Zero copies give an empty string.
std::string Repetir(const std::string& s, size_t n, const std::string& sep = ",") {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += (i ? sep : "") + s;
  return r;
}
// `plantilla` goes in as a raw JSON value, not as a quoted string, and the path is not escaped, so
// bytes such as \xFF reach the program as they are. `mas` must bring its own leading comma because
// it lands just before the closing brace.
std::string Pedido(const std::string& imagen, const std::string& plantilla, const std::string& mas = "") {
  return R"({"imagen":")" + Ruta(imagen) + R"(","plantilla":)" + plantilla + mas + "}";
}

// The answer blocks split into many blocks, each within the bounds, together a million questions.
std::string MillonDeBloques() {
  // Built by hand and without the group block, so the total is exactly 200 x 5000 = 1,000,000
  // questions.
  std::string b = "[";
  for (int k = 0; k < 200; ++k) {
    b += k ? "," : "";
    // Names and question numbers do not collide between blocks: k = 0 covers 1 to 5000, k = 1
    // covers 5001 to 10000 and k = 199 ends at 1000000. The count is thus the only thing left to
    // refuse.
    b += BloqueRespuestas({{"name", "\"respuestas_" + std::to_string(k) + "\""},
                                            {"question_start", std::to_string(k * 5000 + 1)},
                                            {"num_questions", "5000"},
                                            {"question_step", "[0,0.1]"}});
  }
  return T({{"blocks", b + "]"}});
}

// Little-endian UTF-16 with its byte order mark. Each character simply gains a zero high byte ('A'
// becomes 41 00), which is right for ASCII input only.
std::string Utf16Le(const std::string& ascii) {
  std::string s("\xFF\xFE", 2);
  // The braces matter: they build a string of the two characters listed. With parentheses the same
  // arguments would mean `c` copies of the zero character.
  for (char c : ascii) s += std::string{c, '\0'};
  return s;
}

// The reading failures are compared as whole documents, so these texts must match to the last
// accent and full stop. They are pasted into the expected JSON unescaped and so cannot contain a
// quote or a backslash.
const std::string kNoImagen = "No se encontró la imagen.";
const std::string kNoValida = "El archivo no es una imagen válida.";
const std::string kFormato = "Formato no soportado (usa JPG o PNG).";
const std::string kSinRegistro = "El template no trae marcas de registro.";
// Only the beginning of a message: the test looks for it inside the error, and what follows the
// colon is left free.
const std::string kLimite = "LimitExceededException: ";
const std::string kIndice = "IndexOutOfRangeException: ";

// Several rows come in pairs that fix a limit from both sides, so change them together. 10000
// questions with 2 options make 20000 bubbles and pass; adding the group block's 3 bubbles makes
// 20003 and fails, as do 10001 questions with one option. With ten questions, a start of
// 2147483638 ends at 2147483647 and passes, while 2147483640 reaches 2147483648 at its ninth
// question, the number the error must name.
std::vector<Caso> Casos() {
  using E = Espera;
  // Usable only for the `imagen` column: the `texto` functions capture nothing, so the server rows
  // spell the name out.
  const std::string h = "hoja.png";
  return {
      // Image files.
      {"png_cut_in_half", false, "mitad.png", [] { return T(); }, E::Lectura, kNoValida},
      {"png_cut_inside_the_data", false, "cien.png", [] { return T(); }, E::Lectura, kNoValida},
      {"png_header_only", false, "cabecera.png", [] { return T(); }, E::Lectura, kNoValida},
      {"jpeg_cut_in_half", false, "mitad.jpg", [] { return T(); }, E::Imagen, ""},
      {"jpeg_cut_after_headers", false, "cabecera.jpg", [] { return T(); }, E::Imagen, ""},
      {"exif_directory_past_the_end", false, "exif_lejos.jpg", [] { return T(); }, E::Resultado, ""},
      {"exif_directory_before_the_start", false, "exif_negativo.jpg", [] { return T(); }, E::Resultado, ""},
      {"exif_entry_table_cut_off", false, "exif_cortado.jpg", [] { return T(); }, E::Resultado, ""},
      {"exif_orientation_65535", false, "exif_raro.jpg", [] { return T(); }, E::Resultado, ""},
      {"exif_header_cut_off", false, "exif_corto.jpg", [] { return T(); }, E::Resultado, ""},
      {"exif_segment_longer_than_the_file", false, "exif_largo.jpg", [] { return T(); }, E::Imagen, ""},
      {"zero_byte_file", false, "vacio.png", [] { return T(); }, E::Lectura, kNoValida},
      {"one_byte_file", false, "uno.png", [] { return T(); }, E::Lectura, kFormato},
      {"directory_as_image", false, "carpeta", [] { return T(); }, E::Lectura, kNoImagen},
      {"image_path_with_invalid_utf8", false, "/nada/\xFF\xFE.png", [] { return T(); }, E::Lectura, kNoImagen},
      {"scan_in_a_missing_directory", false, h, [] { return T(); }, E::Inesperado, "IOException: ", {"--escaneo=/nada/no/existe/scan.jpg"}},

      // Template nesting.
      {"template_nested_64_deep", false, h, [] { return T({{"x", Anidado(63)}}); }, E::Resultado, ""},
      {"template_nested_65_deep", false, h, [] { return T({{"x", Anidado(64)}}); }, E::Inesperado, "JsonException: "},
      {"template_nested_10000_deep", false, h, [] { return T({{"x", Anidado(10000)}}); }, E::Inesperado, "JsonException: "},
      {"template_nested_1000000_deep", false, h, [] { return Anidado(1000000); }, E::Inesperado, "JsonException: "},

      // Counts.
      {"million_questions_in_one_block", false, h, [] { return Resp({{"num_questions", "1000000"}}); }, E::Inesperado, kLimite},
      {"million_questions_in_200_blocks", false, h, MillonDeBloques, E::Inesperado, kLimite},
      {"num_questions_at_the_32_bit_limit", false, h, [] { return Resp({{"num_questions", "1e400"}}); }, E::Inesperado, kLimite},
      {"negative_num_questions", false, h, [] { return Resp({{"num_questions", "-5"}}); }, E::Resultado, ""},
      {"30000_options", false, h, [] { return Resp({{"num_questions", "1"}, {"options", Lista(Repetir("\"A\"", 30000))}}); }, E::Inesperado, kLimite},
      {"10000_questions_20000_bubbles", false, h,
       [] { return T({{"blocks", Lista(BloqueRespuestas({{"num_questions", "10000"}, {"options", R"(["A","B"])"}, {"question_step", "[0,0.05]"}}))}}); },
       E::Resultado, ""},
      {"10001_questions", false, h,
       [] { return T({{"blocks", Lista(BloqueRespuestas({{"num_questions", "10001"}, {"options", R"(["A"])"}, {"question_step", "[0,0.05]"}}))}}); },
       E::Inesperado, kLimite},
      {"20003_bubbles", false, h,
       [] { return Resp({{"num_questions", "10000"}, {"options", R"(["A","B"])"}, {"question_step", "[0,0.05]"}}); },
       E::Inesperado, kLimite},
      {"100000_row_marks", false, h, [] { return T({{"row_marks", Lista(Repetir("500", 100000))}}); }, E::Inesperado, kLimite},
      {"100000_header_row_marks", false, h, [] { return T({{"header_row_marks", Lista(Repetir("200", 100000))}}); }, E::Inesperado, kLimite},

      // Sizes and steps.
      {"bubble_radius_1e300", false, h, [] { return T({{"bubble_radius", "1e300"}}); }, E::Inesperado, kLimite},
      {"bubble_radius_infinite", false, h, [] { return T({{"bubble_radius", "1e400"}}); }, E::Inesperado, kLimite},
      {"bubble_radius_nan", false, h, [] { return T({{"bubble_radius", "\"NaN\""}}); }, E::Resultado, ""},
      {"bubble_radius_negative", false, h, [] { return T({{"bubble_radius", "-5"}}); }, E::Resultado, ""},
      {"bubble_radius_zero", false, h, [] { return T({{"bubble_radius", "0"}}); }, E::Resultado, ""},
      {"mark_h_1e9", false, h, [] { return T({{"mark_h", "1e9"}}); }, E::Resultado, ""},
      {"mark_w_1e9", false, h, [] { return T({{"mark_w", "1e9"}}); }, E::Resultado, ""},
      {"mark_w_negative", false, h, [] { return T({{"mark_w", "-14"}}); }, E::Resultado, ""},
      {"mark_h_nan", false, h, [] { return T({{"mark_h", "\"NaN\""}}); }, E::Resultado, ""},
      {"mark_x_1e300", false, h, [] { return T({{"mark_x", "1e300"}, {"mark_x_right", "-1e300"}}); }, E::Resultado, ""},
      {"page_width_0", false, h, [] { return T({{"page_width", "0"}}); }, E::Resultado, ""},
      {"page_size_0_by_0", false, h, [] { return T({{"page_width", "0"}, {"page_height", "0"}}); }, E::Resultado, ""},
      {"page_width_negative", false, h, [] { return T({{"page_width", "-1000"}}); }, E::Resultado, ""},
      {"page_width_tiny", false, h, [] { return T({{"page_width", "1e-300"}}); }, E::Resultado, ""},
      {"page_width_huge", false, h, [] { return T({{"page_width", "1e300"}, {"page_height", "1e300"}}); }, E::Resultado, ""},
      {"page_width_nan", false, h, [] { return T({{"page_width", "\"NaN\""}}); }, E::Resultado, ""},
      {"reg_size_1e300", false, h, [] { return T({{"reg_size", "1e300"}}); }, E::Resultado, ""},
      {"reg_size_0", false, h, [] { return T({{"reg_size", "0"}}); }, E::Resultado, ""},
      {"reg_size_negative", false, h, [] { return T({{"reg_size", "-20"}}); }, E::Resultado, ""},
      {"reg_size_nan", false, h, [] { return T({{"reg_size", "\"NaN\""}}); }, E::Resultado, ""},
      {"registration_entries_of_length_0_and_1", false, h, [] { return T({{"registration", "[[],[1],[960,40],[40,1374]]"}}); }, E::Inesperado, kIndice},
      {"registration_last_entries_short", false, h, [] { return T({{"registration", "[[40,40],[960,40],[1],[]]"}}); }, E::Inesperado, kIndice},
      {"registration_one_entry", false, h, [] { return T({{"registration", "[[40,40]]"}}); }, E::Lectura, kSinRegistro},
      {"registration_coincident", false, h, [] { return T({{"registration", "[[40,40],[40,40],[40,40],[40,40]]"}}); }, E::Inesperado, kLimite},
      {"registration_huge", false, h, [] { return T({{"registration", "[[1e308,-1e308],[1e400,0],[0,-1e400],[1e300,1e300]]"}}); }, E::Resultado, ""},
      {"question_start_overflows_32_bits", false, h, [] { return Resp({{"question_start", "2147483640"}}); }, E::Inesperado, "2147483648"},
      {"question_start_ends_at_the_32_bit_limit", false, h, [] { return Resp({{"question_start", "2147483638"}}); }, E::Resultado, ""},
      {"question_start_at_the_lowest_32_bit_value", false, h, [] { return Resp({{"question_start", "-1e400"}}); }, E::Resultado, ""},
      {"question_step_1e308", false, h, [] { return Resp({{"question_step", "[1e308,1e308]"}}); }, E::Resultado, ""},
      {"option_step_infinite", false, h, [] { return Resp({{"option_step", "[1e400,-1e400]"}}); }, E::Resultado, ""},
      {"origin_infinite", false, h, [] { return Resp({{"origin", "[1e400,-1e400]"}}); }, E::Resultado, ""},
      {"origin_empty", false, h, [] { return Resp({{"origin", "[]"}}); }, E::Inesperado, kIndice},
      {"steps_empty", false, h, [] { return Resp({{"question_step", "[]"}, {"option_step", "[1]"}}); }, E::Inesperado, kIndice},
      {"ring_r_1e300", false, h, [] { return Resp({{"ring_r", "1e300"}}); }, E::Inesperado, kLimite},
      {"ring_r_negative", false, h, [] { return Resp({{"ring_r", "-1"}}); }, E::Resultado, ""},
      {"ring_r_nan", false, h, [] { return Resp({{"ring_r", "\"NaN\""}}); }, E::Resultado, ""},
      {"row_marks_huge_values", false, h, [] { return T({{"row_marks", "[1e308,-1e308,0,1e-300]"}}); }, E::Resultado, ""},
      {"header_row_marks_huge_values", false, h, [] { return T({{"header_row_marks", "[-1e300,1e300]"}}); }, E::Resultado, ""},
      {"fill_threshold_nan", false, h, [] { return T({{"fill_threshold", "\"NaN\""}}); }, E::Inesperado, "ArgumentException: "},
      {"fill_threshold_infinite", false, h, [] { return T({{"fill_threshold", "1e400"}}); }, E::Resultado, ""},
      {"orientation_box_huge", false, h, [] { return T({{"orientacion", R"({"x":1e300,"y":-1e300,"w":1e9,"h":-5})"}}); }, E::Resultado, ""},
      {"orientation_box_nan", false, h, [] { return T({{"orientacion", R"({"x":"NaN","y":"NaN","w":"NaN","h":"NaN"})"}}); }, E::Resultado, ""},
      {"code_on_a_sheet_without_one", false, h, [] { return T({{"codigo", "true"}}); }, E::Resultado, ""},

      // Text encodings.
      {"template_invalid_utf8_in_a_name", false, h, [] { return Resp({{"name", "\"respuestas_\xFF\xC3\""}}); }, E::Resultado, ""},
      {"template_invalid_utf8_outside_strings", false, h, [] { return std::string("\xFF").append(T()); }, E::Inesperado, "JsonException: "},
      {"template_in_utf16", false, h, [] { return Utf16Le(T()); }, E::Resultado, ""},
      {"template_only_a_byte_order_mark", false, h, [] { return std::string("\xEF\xBB\xBF"); }, E::Inesperado, "JsonException: "},
      {"template_of_64_MB", false, h, [] { return T({{"relleno", Cadena(std::string(64 << 20, 'a'))}}); }, E::Resultado, ""},

      // The server.
      {"request_line_of_64_MB", true, "", [] { return Pedido("/nada/hoja.png", T(), ",\"relleno\":" + Cadena(std::string(64 << 20, 'a'))); }, E::Lectura, kNoImagen},
      {"request_line_of_64_MB_not_json", true, "", [] { return std::string(64 << 20, '{'); }, E::Pedido, ""},
      {"request_invalid_utf8_alone", true, "", [] { return std::string("\xFF\xFE\xC3"); }, E::Pedido, ""},
      {"request_invalid_utf8_in_the_path", true, "", [] { return Pedido("/nada/\xFF\xC3.png", T()); }, E::Lectura, kNoImagen},
      {"request_invalid_utf8_in_the_template", true, "", [] { return Pedido("hoja.png", Resp({{"name", "\"respuestas_\xFF\""}})); }, E::Resultado, ""},
      {"request_template_nested_65_deep", true, "", [] { return Pedido("hoja.png", T({{"x", Anidado(63)}})); }, E::Pedido, ""},
      {"request_template_nested_10000_deep", true, "", [] { return Pedido("hoja.png", Anidado(10000)); }, E::Pedido, ""},
      {"request_template_with_a_million_questions", true, "", [] { return Pedido("hoja.png", Resp({{"num_questions", "1000000"}})); }, E::Inesperado, kLimite},
      {"request_template_bubble_radius_1e300", true, "", [] { return Pedido("hoja.png", T({{"bubble_radius", "1e300"}})); }, E::Inesperado, kLimite},
      {"request_scan_in_a_missing_directory", true, "", [] { return Pedido("hoja.png", T(), R"(,"escaneo":"/nada/no/existe/scan.jpg")"); }, E::Inesperado, "IOException: "},
  };
}

// Exif APP1 right after the start-of-image marker; `tiff` is the block after "Exif\0\0".
std::string ConExif(const std::string& jpg, const std::string& tiff, int largo = -1) {
  // A JPEG segment length counts its own two bytes and the six of the Exif identifier, hence the
  // 8: a block of 8 bytes declares 16. A `largo` of zero or more replaces the true length, so a
  // segment can claim less or more than it carries.
  const int L = largo >= 0 ? largo : static_cast<int>(tiff.size()) + 8;
  std::string app1 = "\xFF\xE1";
  // The length is written high byte first, as JPEG requires: 16 becomes 00 10.
  app1 += static_cast<char>((L >> 8) & 0xFF);
  app1 += static_cast<char>(L & 0xFF);
  // The explicit size keeps the two zero bytes; built from the literal alone, the string would
  // stop after "Exif".
  app1 += std::string("Exif\0\0", 6) + tiff;
  // The first two bytes are the start-of-image marker, which has to stay in front; the rest of the
  // picture follows untouched.
  return jpg.substr(0, 2) + app1 + jpg.substr(2);
}

// The image files are made once and shared by all cases, which only read them. What a case writes
// itself is its own template file, so the cases do not depend on their order.
class Hostil : public ::testing::TestWithParam<Caso> {
 protected:
  static void SetUpTestSuite() {
    // Has to come first, since each Ruta() below builds on it.
    gDir = DirTemporal();
    const omr::Imagen hoja = HojaChica();
    // Held as strings so that the damaged versions can be cut with substr.
    const std::string png = Texto(omr::pintor::Png(hoja));
    const std::string jpg = Texto(omr::pintor::Jpg(hoja));
    Guardar(Ruta("hoja.png"), png);
    Guardar(Ruta("hoja.jpg"), jpg);
    Guardar(Ruta("mitad.png"), png.substr(0, png.size() / 2));
    Guardar(Ruta("cien.png"), png.substr(0, 100));
    // 33 bytes are the 8 of the PNG signature plus the 25 of the IHDR chunk (length 4, type 4,
    // data 13, CRC 4), so the dimensions are known but no pixel data follows.
    Guardar(Ruta("cabecera.png"), png.substr(0, 33));
    Guardar(Ruta("mitad.jpg"), jpg.substr(0, jpg.size() / 2));
    Guardar(Ruta("cabecera.jpg"), jpg.substr(0, std::min<size_t>(jpg.size(), 700)));
    // Start of a big-endian TIFF block; the four bytes appended next are the offset of its first
    // directory. The sizes given here and below are needed because the literals contain zero
    // bytes.
    const std::string mm("MM\0\x2A", 4);
    // Offset 0x7FFFFFF0, the largest kind that stays positive in a signed 32-bit integer; adding
    // to it can overflow.
    Guardar(Ruta("exif_lejos.jpg"), ConExif(jpg, mm + std::string("\x7F\xFF\xFF\xF0", 4)));
    // Offset 0x80000010 turns negative when held in a signed 32-bit integer, which would point
    // before the block.
    Guardar(Ruta("exif_negativo.jpg"), ConExif(jpg, mm + std::string("\x80\x00\x00\x10", 4)));
    // Offset 8 is valid, right after the header, but the directory there announces 65535 entries
    // and only two bytes of the first one follow.
    Guardar(Ruta("exif_cortado.jpg"), ConExif(jpg, mm + std::string("\x00\x00\x00\x08\xFF\xFF\x00\x01", 8)));
    // One complete entry: the orientation tag 0x0112, type 3 (16-bit), a count of 0xFFFFFFFF and
    // the value 65535, where Exif defines 1 to 8. The 18 bytes are offset 4, entry count 2 and
    // entry 12. A result is still expected.
    Guardar(Ruta("exif_raro.jpg"),
            ConExif(jpg, mm + std::string("\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00", 18)));
    // A declared length of 8 ends the segment right after the Exif identifier, so the two letters
    // of the byte order fall outside it.
    Guardar(Ruta("exif_corto.jpg"), ConExif(jpg, "II", 8));
    Guardar(Ruta("exif_largo.jpg"), ConExif(jpg, mm + std::string("\x00\x00\x00\x08", 4), 0xFFFF));
    Guardar(Ruta("vacio.png"), "");
    Guardar(Ruta("uno.png"), "\x89");
    // A path that exists but is not a regular file; its case expects the same answer as a missing
    // image.
    std::filesystem::create_directory(Ruta("carpeta"));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(gDir); }
};

}  // namespace

TEST_P(Hostil, GetsOneAnswerAtOnce) {
  const Caso& k = GetParam();
  if (k.omitir) GTEST_SKIP() << k.omitir;
  Corrida c;
  if (k.servidor) {
    Opciones o;
    // The line feed ends the request, so `texto` itself must not contain one.
    o.entrada = k.texto() + "\n";
    c = Ejecutar({"--servidor"}, o);
  } else {
    // Named after the case, so no two cases write the same template file.
    const std::string plantilla = Ruta(std::string(k.nombre) + ".json");
    Guardar(plantilla, k.texto());
    std::vector<std::string> args{"--imagen=" + Ruta(k.imagen), "--plantilla=" + plantilla};
    args.insert(args.end(), k.extra.begin(), k.extra.end());
    c = Ejecutar(args);
    // Done before any check, because a failing ASSERT returns from the test and would leave the
    // file behind, 64 MB in one case.
    std::filesystem::remove(plantilla);
  }

  // Checked first, since status and output mean little for a process that did not end by itself.
  // This and the signal check stop the test; the two after them let it go on, so a slow or noisy
  // run still has its answer examined.
  ASSERT_FALSE(c.colgado) << "no answer within " << 10 * kLento << " s";
  ASSERT_EQ(c.senal, 0) << "ended by signal " << c.senal;
  EXPECT_EQ(c.err, "") << "standard error was written";
  // `kLento` scales this limit as it does the one for hanging, so both move together.
  EXPECT_LT(c.segundos, 1.0 * kLento) << "took " << c.segundos << " s";

  std::string doc = c.out;
  if (k.servidor) {
    // The final line feed belongs to the server's protocol and is removed before parsing. On the
    // command line nothing is trimmed, so for reading failures the exact comparison below also
    // rules out a trailing line feed there.
    ASSERT_TRUE(!doc.empty() && doc.back() == '\n') << "the answer line lacks its line feed: " << doc.substr(0, 300);
    doc.pop_back();
    ASSERT_EQ(doc.find('\n'), std::string::npos) << "more than one answer line: " << doc.substr(0, 300);
  }
  // Declared outside the try so that the document outlives it: `raiz` and the pointers taken from
  // it below refer into it.
  std::optional<omr::json::Document> d;
  try {
    d = omr::json::Document::Parse(doc);
  } catch (const std::exception& e) {
    // Turns a parse error into a failure that shows the start of the output; the cut at 300
    // characters keeps a huge answer out of the log.
    FAIL() << "not one JSON document (" << e.what() << "): " << doc.substr(0, 300);
  }
  const omr::json::Value& raiz = d->Root();
  ASSERT_TRUE(raiz.IsObject()) << doc.substr(0, 300);
  const omr::json::Value* ok = raiz.Find("ok");
  ASSERT_TRUE(ok && ok->IsBool()) << doc.substr(0, 300);
  const omr::json::Value* lectura = raiz.Find("lectura");
  const omr::json::Value* error = raiz.Find("error");
  const bool esError = !ok->GetBool();
  if (esError) {
    // Required of errors only. Every later use of `lectura` and `error` relies on this check and
    // is reached only when `esError` is true, since a result document need not have them.
    ASSERT_TRUE(lectura && lectura->IsBool() && error && error->IsString()) << doc.substr(0, 300);
  }
  const std::string mensaje = esError ? error->GetString() : "";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the same words later in a message do not count.
  const bool pedido = esError && mensaje.rfind("Pedido inválido: ", 0) == 0;

  // The exit status goes with the answer; the server always ends with 0.
  const int status = !esError ? 0 : lectura->GetBool() ? 2 : 1;
  // A request that fails is an answer and not a failure of the server, so its status stays 0 where
  // the command line would give 1 or 2.
  EXPECT_EQ(c.status, k.servidor ? 0 : status) << doc.substr(0, 300);

  switch (k.espera) {
    case Espera::Resultado:
      EXPECT_FALSE(esError) << doc.substr(0, 300);
      break;
    case Espera::Lectura:
      EXPECT_EQ(doc, R"({"ok":false,"lectura":true,"error":")" + k.mensaje + "\"}");
      break;
    case Espera::Inesperado:
      // Excluding `pedido` tells a well-formed request whose processing failed from one refused as
      // a request; both carry "lectura" false.
      EXPECT_TRUE(esError && !lectura->GetBool() && !pedido) << doc.substr(0, 300);
      EXPECT_NE(mensaje.find(k.mensaje), std::string::npos) << doc.substr(0, 300);
      break;
    case Espera::Pedido:
      EXPECT_TRUE(pedido && !lectura->GetBool()) << doc.substr(0, 300);
      EXPECT_NE(mensaje.find(k.mensaje), std::string::npos) << doc.substr(0, 300);
      break;
    case Espera::Imagen:
      EXPECT_TRUE(!esError || lectura->GetBool()) << doc.substr(0, 300);
      break;
  }
}

// Uses the case name instead of an index, so one case can be picked with a filter such as
// Inputs/Hostil.GetsOneAnswerAtOnce/mark_h_nan. gtest rejects duplicate names and characters other
// than letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, Hostil, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });
