#pragma once
// The reading engine: one object per sheet, holding the whole working state of one reading.
// Its member functions live in one .cpp per concern (loading, corners, orientation, code,
// row_marks, rings, measures, placement, decisions, pipeline, scan).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "omr/image/Imagen.h"
#include "omr/model/OrderedMap.h"
#include "omr/model/Plantilla.h"
#include "omr/model/Point.h"
#include "omr/model/Records.h"
#include "omr/model/Rounding.h"

namespace omr {

using MapaEsquinas = OrderedMap<std::string, Point>;  // "tl", "tr", "br", "bl"

struct ResultadoOrientacion {
  int32_t Giro = 0;
  bool Confirmada = false;
  double Puntaje = 0;
};

struct ResultadoBusqueda {
  int32_t Dx = 0;
  int32_t Dy = 0;
  bool EnTope = false;
  double Puntaje = 0;
};

struct DecisionUnidad {
  std::optional<std::string> Value;
  std::string Estado;
  double Ratio = 0;
};

// One option of a question: its label and its fill ratio.
struct Entrada {
  std::string label;
  double ratio = 0;
};

// A vertical correction dy (px) measured at template x on one row.
struct Ancla {
  double x = 0;
  double dy = 0;
};
// Row-mark index -> that row's anchors (one list per mark of the group).
using AnclasGrupo = std::vector<std::vector<Ancla>>;
// Rounded template y of a row mark -> the mark's index.
using FilaMap = std::map<int32_t, int32_t>;

// What the placement step records for one question.
struct RegistroPregunta {
  std::vector<Entrada> entradas;
  OrderedMap<std::string, Point> centros;
  OrderedMap<std::string, double> medias;
};

// A run of dark positions along the code line, both ends inclusive.
struct Tramo {
  int32_t start = 0;
  int32_t end = 0;
};

class OmrReader {
 public:
  // Row-mark counters of one reading.
  struct Salud {
    int32_t atipicas = 0;
    int32_t buscadas = 0;
    int32_t encontradas = 0;
    int32_t correccionesGrandes = 0;
  };

  // What the placement and measurement step hands to the later steps of a reading.
  struct Colocacion {
    std::vector<std::vector<RegistroPregunta>> porBloque;  // block index -> question index
    std::vector<double> ratiosResp;
    std::vector<double> mediasResp;
    std::vector<double> corrimientos;
    int32_t nBusquedas = 0;
    int32_t nEnTope = 0;
    int32_t nSinAro = 0;
    Salud salud;
  };

  OmrReader();

  // ---- state (public so that tests can set up a reader directly) ----
  Imagen imagen;
  std::string canalDropout = "red";
  std::optional<Imagen> imagenBase;
  MapaEsquinas corners;
  OrderedMap<int32_t, std::array<double, 4>> cajas;
  Diagnostico diag;
  double regX0 = 20;
  double regY0 = 20;
  double regDX = 1;
  double regDY = 1;
  double escalaX = 1;
  double escalaY = 1;
  double yEncabezado = 0;
  double radioBurbuja = 10;
  double papel = 255;
  int32_t W = 0;
  int32_t H = 0;

  static const std::array<std::array<int32_t, 2>, 8> vecinos;
  static const std::array<Point, 16> direcciones;

  // Sets the working image and its size together.
  void FijarImagen(Imagen img) {
    imagen = std::move(img);
    W = imagen.W();
    H = imagen.H();
  }
  // Sets canalDropout and the channel that ChannelAt reads.
  void FijarCanal(const std::string& canal);

  // ---- loading.cpp ----
  void Cargar(std::span<const uint8_t> datos);

  // ---- pipeline.cpp ----
  // The sheet's decision levels: unrounded, as they decide.
  struct Umbrales {
    double fondo = 0;
    double fill = 0;
    double review = 0;
    double mediaRef = 255;
  };
  Resultado Leer(std::span<const uint8_t> datos, const Plantilla& p);
  // Everything Leer does once the image is loaded (Cargar), from the dropout channel on.
  Resultado LeerCargada(const Plantilla& p);
  // The registration frame in template units (regX0, regY0, regDX, regDY).
  void FijarRegistro(const Plantilla& p);
  static Umbrales UmbralesDe(const Plantilla& p, const Colocacion& col);
  // Every question decided and every block routed into r, in template order.
  static void Decidir(const Plantilla& p, const Colocacion& col, const Umbrales& u, Resultado& r);

  // ---- placement.cpp ----
  Colocacion ColocarYMedir(const Plantilla& p, double escala, int32_t sampleR);

  // ---- corners.cpp ----
  void Esquinas(const Plantilla& p);
  MapaEsquinas DetectCorners(int32_t size);
  Point EsquinaExtrema(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size, int32_t sx, int32_t sy) const;
  double MediaBloque(int32_t x, int32_t y, int32_t size) const;
  // The sample offsets of a block of `size`, for callers that measure many blocks of one size.
  static std::array<int64_t, 5> MuestrasBloque(int32_t size);
  double MediaBloque(int32_t x, int32_t y, const std::array<int64_t, 5>& o) const;
  Point DarkestBlock(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size) const;
  Point AfinarEsquina(Point p, int32_t size) const;
  Point MapP(double x, double y) const;

  // ---- orientation.cpp ----
  ResultadoOrientacion Orientar(const Plantilla& p);
  double PuntajeOrientacion(const Plantilla& p) const;
  double FraccionOscura(int32_t cx, int32_t cy, int32_t hw, int32_t hh) const;

  // ---- code.cpp ----
  Codigo LeerCodigo() const;
  std::optional<Codigo> SondearCodigo();
  double Cruce(Point p, double dx, double dy) const;
  static std::optional<Tramo> TramoCercano(const std::vector<Tramo>& tramos, int32_t extremo, double objetivo);
  static std::vector<int32_t> Crc6(const std::vector<int32_t>& bits);

  // ---- row_marks.cpp ----
  std::optional<std::vector<double>> DeltasMarcas(const std::vector<double>& marks, double mx, const Plantilla& p, Salud& salud) const;
  static std::optional<int32_t> FilaCercana(const std::vector<double>& marks, double y);
  static double Interpolar(const std::vector<Ancla>& anclas, double x);
  void AnclaDerechaPorAros(const Plantilla& p, const FilaMap& filaResp, AnclasGrupo& anclasResp) const;

  // ---- rings.cpp ----
  ResultadoBusqueda BusquedaLocal(const std::vector<Point>& puntos, double r, std::optional<int32_t> alcanceY,
                                  std::optional<int32_t> alcanceX) const;
  double PuntajeAro(double cx, double cy, double r) const;
  // The sample offsets of a ring of radius r, worked out once for a whole search.
  struct MuestrasAro {
    double r;
    bool azul;                     // the blue channel (a red dropout) instead of gray
    std::array<Point, 32> anillo;  // r - 0.7 and r + 0.7 along each direction
    std::array<Point, 16> fuera;   // 1.5 r along each direction
    MuestrasAro(double r, bool azul);
  };
  double PuntajeAro(double cx, double cy, const MuestrasAro& m) const;
  std::optional<int32_t> AroAt(int32_t x, int32_t y) const;
  // The printed rings are searched in blue under a red dropout, in gray otherwise.
  bool AroEnAzul() const { return canalDropout == "red"; }

  // ---- measures.cpp ----
  // The callers test inside (0 <= x < W, 0 <= y < H) once per position; these test nothing.
  int32_t GrayAt(int32_t x, int32_t y) const { return Gris(imagen.At(x, y)); }
  int32_t ChannelAt(int32_t x, int32_t y) const {
    int32_t p = imagen.At(x, y);
    return canalShift_ < 0 ? Gris(p) : ((p >> canalShift_) & 0xFF);
  }
  // Round of a sum that is never negative, NaN or above 255: adding the half below one and
  // truncating is exactly what Round does there, without its sign and range tests.
  static int32_t Gris(int32_t p) {
    const double v = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
    return static_cast<int32_t>(v + 0.49999999999999994);
  }
  double PapelDeHoja() const;
  double PapelLocal(double x, double y, double r) const;
  double FillRatio(int32_t cx, int32_t cy, int32_t r, double umbral) const;
  double MediaCanal(int32_t cx, int32_t cy, int32_t r) const;
  static double Percentil(const std::vector<double>& lista, double p);
  static double Mediana(const std::vector<double>& lista);
  static double Dist(Point a, Point b);
  static Point Lerp(Point a, Point b, double t);

  // ---- decisions.cpp ----
  static DecisionUnidad DecideUnit(const std::vector<Entrada>& entradas, double fillThr, double reviewThr,
                                   const OrderedMap<std::string, double>& medias, double mediaRef);
  static std::optional<DecisionUnidad> ResolverBorron(const std::vector<Entrada>& entradas, double fillThr,
                                                      double reviewThr, const OrderedMap<std::string, double>& medias,
                                                      double mediaRef);
  static void Route(const Plantilla::Bloque& bloque, const std::vector<DecisionUnidad>& decisiones, Resultado& r);

  // ---- scan.cpp ----
  std::vector<uint8_t> EscaneoJpg(int32_t calidad) const;

 private:
  int32_t canalShift_ = 16;  // 16 red, 8 green, 0 blue, -1 gray
};

}  // namespace omr
