#pragma once
// The sheet painter: draws the printed sheet of a template, as the engine expects to find it,
// with pencil marks of our choosing, and returns the picture together with what was painted.
// Pixel (i, j) is the point (i, j): the centre of the pixel, so a centroid of pixel indices
// is directly comparable with the points of the truth.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "omr/image/Imagen.h"
#include "omr/model/Plantilla.h"
#include "omr/model/Point.h"

namespace omr::pintor {

// What the pencil does to one question.
struct Marca {
  enum class Tipo {
    Nada,      // untouched
    Llena,     // the bubble filled at `nivel`
    Parcial,   // only the lower `fraccion` of the bubble's area filled
    Palomita,  // a check mark drawn through the bubble
    Borron,    // a light residue at `otra` (an erased mark), and `opcion` filled when >= 0
    Dos,       // `opcion` and `otra` both filled
  };
  Tipo tipo = Tipo::Nada;
  int32_t opcion = 0;
  int32_t otra = 1;
  int32_t nivel = 50;     // pencil gray, 0 black .. 255 paper
  double fraccion = 0.5;  // Parcial only

  static Marca Llena(int32_t k, int32_t nivel = 50) { return {Tipo::Llena, k, -1, nivel, 1}; }
  static Marca Parcial(int32_t k, double fraccion) { return {Tipo::Parcial, k, -1, 50, fraccion}; }
  static Marca Palomita(int32_t k) { return {Tipo::Palomita, k, -1, 50, 1}; }
  static Marca Borron(int32_t k, int32_t borrada) { return {Tipo::Borron, k, borrada, 50, 1}; }
  static Marca Dos(int32_t a, int32_t b) { return {Tipo::Dos, a, b, 50, 1}; }
};

// The residue an eraser leaves: streaks at kBorronOscuro over kBorronVetas of the bubble, the
// rest at kBorronClaro; enough dark pixels to pass the fill test, light on average.
inline constexpr int32_t kBorronOscuro = 135, kBorronClaro = 225;
inline constexpr double kBorronVetas = 0.55;

struct OpcionesHoja {
  int32_t ancho = 1240;  // page pixels; 1240 x 1754 is A4 at 150 dpi, 2480 x 3508 at 300 dpi
  int32_t alto = 0;      // 0: from the template's page aspect
  std::optional<int32_t> codigo;  // identifier to print on the code line (0..65535)
  bool crcErroneo = false;        // print the code with its last check bit flipped
  std::map<std::pair<int32_t, int32_t>, Marca> marcas;  // (block index, question index)

  void Marcar(int32_t bloque, int32_t pregunta, Marca m) { marcas[{bloque, pregunta}] = m; }
};

struct VerdadPregunta {
  enum class Estado { Blanco, Una, Dos, BorronMasUna };
  int32_t bloque = 0;
  int32_t pregunta = 0;  // index within the block
  int32_t numero = 0;    // question_start + pregunta
  Estado estado = Estado::Blanco;
  std::vector<std::string> marcadas;  // labels with pencil on them, in option order (residue excluded)
  std::optional<std::string> borrada;
  std::vector<Point> centros;  // bubble centres in pixels, one per option in option order
};

// A painted (and possibly photographed) sheet and what is known about it.
struct Hoja {
  Imagen imagen{1, 1};
  std::vector<VerdadPregunta> preguntas;  // every question of every block, template order
  std::optional<int32_t> codigo;          // identifier printed
  bool crcErroneo = false;
  // Quarter turn applied to the pixels, in the sense of Imagen::Girar (90 counter-clockwise).
  int32_t giro = 0;
  // Registration-mark centres in pixels, in the template's order ("tl", "tr", "br", "bl" when
  // the template lists them so); they follow the pixels through every transform.
  std::vector<Point> registro;

  // The turn the reader has to apply to bring the sheet upright again.
  int32_t GiroQueEndereza() const { return (360 - giro) % 360; }
  const VerdadPregunta* Pregunta(int32_t bloque, int32_t pregunta) const;
};

// Paints the sheet upright. Argument failure for a page size that is not positive and finite,
// or a pixel size outside 16..20000.
Hoja PintarHoja(const Plantilla& p, const OpcionesHoja& o);

// One mark of a random option on every question, plus a few blanks when `blancos` is set;
// deterministic for a seed.
void MarcarAlAzar(const Plantilla& p, uint64_t semilla, OpcionesHoja& o, bool blancos = false);

// Check bits of the code: CRC-6, generator x^6 + x + 1, register from 0, first bit first.
std::vector<int32_t> Crc6(const std::vector<int32_t>& bits);
// The 22 cells of the code: the identifier's 16 bits, most significant first, then its check.
std::vector<int32_t> BitsCodigo(int32_t id, bool crcErroneo = false);

// Code layout along the line from the tl to the tr mark centre, in code units (a twentieth of
// the mark size) counted from the start bar's left edge.
inline constexpr double kCodigoInicioBarra = 0, kCodigoFinBarra = 24;
inline constexpr double kCodigoPrimeraCelda = 37, kCodigoPaso = 14, kCodigoAnchoCelda = 10;
inline constexpr double kCodigoInicioAncla = 342, kCodigoFinAncla = 350;
inline constexpr double kCodigoCentroTr = 378;

}  // namespace omr::pintor
