// A reader that goes away: with standard output closed, before the start or after the first
// bytes, the program drops its answers and ends as it would have, with nothing on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/hoja_chica.h"
#include "tests/app/proceso.h"

using namespace omr_test;

namespace {

class Tubos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = DirTemporal();
    hoja_ = dir_ + "/hoja.png";
    plantilla_ = dir_ + "/plantilla.json";
    Guardar(hoja_, Texto(omr::pintor::Png(HojaChica())));
    Guardar(plantilla_, PlantillaChica());
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  void SetUp() override { std::filesystem::remove(Escaneo()); }

  static std::string Escaneo() { return dir_ + "/scan.jpg"; }

  // Many requests, more than a pipe holds, so the server has to go on reading after its
  // answers are refused; the last one reads the sheet and writes a scan, the proof that it
  // was served.
  static std::string Pedidos() {
    std::string in;
    const std::string faltante = R"({"imagen":")" + dir_ + R"(/no/hay.png","plantilla":)" + PlantillaChica() + "}\n";
    for (int i = 0; i < 300; ++i) in += i % 3 == 0 ? std::string("{\n") : faltante;
    in += R"({"imagen":")" + hoja_ + R"(","escaneo":")" + Escaneo() + R"(","plantilla":)" + PlantillaChica() + "}\n";
    return in;
  }

  static void TerminoNormal(const Corrida& c, int status, const std::string& caso) {
    EXPECT_FALSE(c.colgado) << caso;
    EXPECT_EQ(c.senal, 0) << caso << ": ended by a signal";
    EXPECT_EQ(c.status, status) << caso;
    EXPECT_EQ(c.err, "") << caso;
  }

  static std::string dir_, hoja_, plantilla_;
};

std::string Tubos::dir_, Tubos::hoja_, Tubos::plantilla_;

Opciones SalidaCerrada(size_t tras = 0, std::string entrada = "") {
  Opciones o;
  o.cerrarSalidaTras = tras;
  o.entrada = std::move(entrada);
  return o;
}

}  // namespace

TEST_F(Tubos, CommandLineEndsWithItsOwnStatus) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Caso> casos = {
      {"version", {"--version"}, 0},
      {"result document", {"--imagen=" + hoja_, "--plantilla=" + plantilla_}, 0},
      {"missing options", {}, 1},
      {"unreadable template", {"--imagen=" + hoja_, "--plantilla=" + dir_ + "/no/hay.json"}, 1},
      {"missing image", {"--imagen=" + dir_ + "/no/hay.png", "--plantilla=" + plantilla_}, 2},
  };
  for (const Caso& k : casos) TerminoNormal(Ejecutar(k.args, SalidaCerrada()), k.status, k.nombre);
}

TEST_F(Tubos, CommandLineStillWritesTheScan) {
  const Corrida c = Ejecutar({"--imagen=" + hoja_, "--plantilla=" + plantilla_, "--escaneo=" + Escaneo()}, SalidaCerrada());
  TerminoNormal(c, 0, "scan with stdout closed");
  EXPECT_TRUE(std::filesystem::exists(Escaneo()));
}

TEST_F(Tubos, ServerClosedBeforeTheStartServesEveryRequest) {
  const Corrida c = Ejecutar({"--servidor"}, SalidaCerrada(0, Pedidos()));
  TerminoNormal(c, 0, "server, stdout closed before the start");
  EXPECT_TRUE(c.entradaCompleta) << "the server stopped reading its input";
  EXPECT_TRUE(std::filesystem::exists(Escaneo())) << "the last request was not served";
}

TEST_F(Tubos, ServerClosedAfterTheFirstBytesServesEveryRequest) {
  const Corrida c = Ejecutar({"--servidor"}, SalidaCerrada(1, Pedidos()));
  TerminoNormal(c, 0, "server, stdout closed after the first byte");
  EXPECT_FALSE(c.out.empty());
  EXPECT_TRUE(c.entradaCompleta) << "the server stopped reading its input";
  EXPECT_TRUE(std::filesystem::exists(Escaneo())) << "the last request was not served";
}
