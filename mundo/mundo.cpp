// The world's bodies in Box2D, seen from above: the floor's edges, the walls and the
// muros are one static body; each box is a dynamic body held back by floor friction;
// the robot is a dynamic body driven by its two on/off wheels. One Box2D unit is
// 10 cm, so that a robot of 15 cm is 1.5 units, where Box2D works best.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "mundo/mundo.h"
#include "platform/cableado.h"

namespace {

constexpr double unidad = 10;  // cm per Box2D unit
constexpr double pi = 3.14159265358979323846;
constexpr float gravedad = 98.1f;  // units/s², for floor friction

// Wheels on the floor: what they can push with, along (agarre_ruedas) and sideways,
// before they slip; a box slides on the floor against roce_caja.
constexpr float agarre = static_cast<float>(agarre_ruedas);
constexpr float agarre_lateral = 4.0f;  // sideways they hardly slide at all
constexpr float roce_contacto = 0.3f;  // between bodies

// Slipping: the wheels push as hard as their grip allows and the body gains less than
// half the speed that push should give it, for this many steps in a row (a start
// from rest, at full grip, gains all of it).
constexpr int pasos_patinando = 4;

// Still: slower than this (units/s, rad/s) with the wheels stopped.
constexpr float quieto_lineal = 1e-4f;
constexpr float quieto_angular = 1e-4f;

constexpr float segundos_paso = static_cast<float>(mundo_paso_ns) / 1e9f;

b2Vec2 a_b2(double x, double y) { return b2Vec2(static_cast<float>(x / unidad), static_cast<float>(y / unidad)); }
float radianes(double grados) { return static_cast<float>(grados * pi / 180); }
double grados(float r) {
  double g = std::fmod(static_cast<double>(r) * 180 / pi, 360.0);
  if (g > 180) g -= 360;
  if (g <= -180) g += 360;
  return g;
}

// The closest hit of a ray that is not the robot itself.
struct rayo : b2RayCastCallback {
  const b2Body* propio;
  bool tocado = false;
  float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraccion) override {
    if (f->GetBody() == propio) return -1;
    tocado = true;
    return fraccion;
  }
};

// Whether a point lies inside a body that is not the robot: a ray cast from inside a
// polygon sees nothing, but a sensor pressed into a box sees it all the same.
struct dentro : b2QueryCallback {
  const b2Body* propio;
  b2Vec2 p;
  bool tocado = false;
  bool ReportFixture(b2Fixture* f) override {
    if (f->GetBody() != propio && f->TestPoint(p)) tocado = true;
    return !tocado;
  }
};

double distancia_a_tramo(punto_mundo p, punto_mundo a, punto_mundo b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

struct mundo {
  descripcion_mundo d;
  b2World w{b2Vec2(0, 0)};
  b2Body* suelo = nullptr;
  b2Body* robot = nullptr;
  std::vector<b2Body*> cajas;

  std::array<int, 2> ruedas{0, 0};  // left, right: -1, 0, 1
  std::int64_t t = 0;               // the last step's time
  bool quieto = true;
  std::vector<bool> sensores;
  std::uint8_t bajas = 0;
  // Where each line sensor was at the last step: a thin line crossed within a step is seen.
  std::vector<punto_mundo> antes;

  // The wheels' push of the last step, held at the grip's limit, and what it should
  // have given the body; the steps in a row that it gave less than half.
  bool al_limite = false;
  float avance_previsto = 0, giro_previsto = 0, avance_antes = 0, giro_antes = 0;
  int patinando = 0;

  std::vector<bool> en_meta;  // the robot's centre inside each goal
  std::vector<bool> llegado;  // each goal entered since the start or the last reset
  std::vector<llegada_meta> llegadas;
};

namespace {

b2Body* crear_caja(mundo& m, const caja_mundo& c) {
  b2BodyDef bd;
  bd.type = b2_dynamicBody;
  bd.position = a_b2(c.r.x + c.r.ancho / 2, c.r.y + c.r.alto / 2);
  bd.linearDamping = 0.5f;
  bd.angularDamping = 0.5f;
  b2Body* b = m.w.CreateBody(&bd);
  b2PolygonShape forma;
  forma.SetAsBox(static_cast<float>(c.r.ancho / unidad / 2), static_cast<float>(c.r.alto / unidad / 2));
  b2FixtureDef fd;
  fd.shape = &forma;
  fd.density = static_cast<float>(c.masa / (c.r.ancho * c.r.alto / (unidad * unidad)));
  fd.friction = roce_contacto;
  b->CreateFixture(&fd);
  // Top-down friction: the floor holds the box back with up to its weight times the friction.
  b2FrictionJointDef fj;
  fj.Initialize(m.suelo, b, b->GetWorldCenter());
  fj.collideConnected = true;
  float peso = b->GetMass() * gravedad;
  fj.maxForce = static_cast<float>(roce_caja) * peso;
  fj.maxTorque = static_cast<float>(roce_caja) * peso * static_cast<float>(std::sqrt(b->GetInertia() / b->GetMass()));
  m.w.CreateJoint(&fj);
  return b;
}

void crear_cuerpos(mundo& m) {
  const descripcion_mundo& d = m.d;
  b2BodyDef bd;
  m.suelo = m.w.CreateBody(&bd);
  // Box2D's chains collide on one side only, the right of each edge: clockwise, that is the inside.
  b2Vec2 borde[4] = {a_b2(0, 0), a_b2(0, d.alto), a_b2(d.ancho, d.alto), a_b2(d.ancho, 0)};
  b2ChainShape cadena;
  cadena.CreateLoop(borde, 4);
  b2FixtureDef fd;
  fd.shape = &cadena;
  fd.friction = roce_contacto;
  m.suelo->CreateFixture(&fd);
  for (const pared_mundo& p : d.paredes) {
    b2EdgeShape tramo;
    tramo.SetTwoSided(a_b2(p.a.x, p.a.y), a_b2(p.b.x, p.b.y));
    fd.shape = &tramo;
    m.suelo->CreateFixture(&fd);
  }
  for (const rect_mundo& r : d.muros) {
    b2PolygonShape forma;
    forma.SetAsBox(static_cast<float>(r.ancho / unidad / 2), static_cast<float>(r.alto / unidad / 2),
                   a_b2(r.x + r.ancho / 2, r.y + r.alto / 2), 0);
    fd.shape = &forma;
    m.suelo->CreateFixture(&fd);
  }
  for (const caja_mundo& c : d.cajas) m.cajas.push_back(crear_caja(m, c));

  b2BodyDef rd;
  rd.type = b2_dynamicBody;
  rd.position = a_b2(d.inicio.x, d.inicio.y);
  rd.angle = radianes(d.inicio.rumbo);
  rd.allowSleep = false;
  m.robot = m.w.CreateBody(&rd);
  b2PolygonShape forma;
  forma.SetAsBox(static_cast<float>(d.largo / unidad / 2), static_cast<float>(d.ancho_robot / unidad / 2));
  b2FixtureDef rf;
  rf.shape = &forma;
  rf.density = static_cast<float>(d.masa) / static_cast<float>(d.largo * d.ancho_robot / (unidad * unidad));
  rf.friction = roce_contacto;
  m.robot->CreateFixture(&rf);
}

// A wheel's command from the motor pins: forward, stopped or backward.
int rueda(const rueda_mundo& r, std::uint8_t portb) {
  const tipo_bit_mot& b = bit_motor[static_cast<std::size_t>(r.motor - 1)];
  if (!(portb & b.mascara_on)) return 0;
  bool derecha = (portb & b.mascara_sent) != 0;
  return derecha == r.adelante_derecha ? 1 : -1;
}

// The wheels push the body towards the speed and turn that they ask for, as far as
// their grip allows, and hold it from sliding sideways.
void traccion(mundo& m) {
  b2Body* b = m.robot;
  float v = static_cast<float>(m.d.velocidad / unidad);
  float vi = v * static_cast<float>(m.ruedas[0]), vd = v * static_cast<float>(m.ruedas[1]);
  float avance = (vi + vd) / 2;
  float giro = (vd - vi) / static_cast<float>(m.d.via / unidad);
  b2Rot rot = b->GetTransform().q;
  b2Vec2 delante = rot.GetXAxis(), lado = rot.GetYAxis();
  b2Vec2 vel = b->GetLinearVelocity();
  float masa = b->GetMass(), peso = masa * gravedad;
  auto limitar = [](float j, float max) { return std::clamp(j, -max, max); };
  float j_avance = limitar(masa * (avance - b2Dot(vel, delante)), agarre * peso * segundos_paso);
  float j_lado = limitar(-masa * b2Dot(vel, lado), agarre_lateral * peso * segundos_paso);
  // Each wheel pushes at half the track from the centre.
  float brazo = static_cast<float>(m.d.via / unidad / 2);
  float j_giro_pedido = b->GetInertia() * (giro - b->GetAngularVelocity());
  float j_giro = limitar(j_giro_pedido, agarre * peso * brazo * segundos_paso);
  b->ApplyLinearImpulseToCenter(j_avance * delante + j_lado * lado, true);
  b->ApplyAngularImpulse(j_giro, true);
  // What the push should give, to tell afterwards whether something held the body back.
  bool ruedas = m.ruedas[0] || m.ruedas[1];
  m.al_limite = ruedas && (j_avance != masa * (avance - b2Dot(vel, delante)) || j_giro != j_giro_pedido);
  m.avance_antes = b2Dot(vel, delante);
  m.giro_antes = b->GetAngularVelocity();
  m.avance_previsto = j_avance / masa;
  m.giro_previsto = j_giro / b->GetInertia();
}

// After the step: the wheels at their grip's limit while the body gains less than half
// of what their push gives it, step after step, slip on the floor.
void mirar_patinado(mundo& m) {
  const b2Body* b = m.robot;
  float avance = b2Dot(b->GetLinearVelocity(), b->GetTransform().q.GetXAxis()) - m.avance_antes;
  float giro = b->GetAngularVelocity() - m.giro_antes;
  auto frenado = [](float logrado, float previsto) { return std::abs(previsto) > 1e-6f && logrado * previsto < previsto * previsto / 2; };
  bool ahora = m.al_limite && (frenado(avance, m.avance_previsto) || frenado(giro, m.giro_previsto));
  m.patinando = ahora ? m.patinando + 1 : 0;
}

// Which sides a contact touches follows from the way it pushes the robot (its normal
// in the robot's frame), not from where its points lie: a side lying flat on a wall
// has its points on the corners. A push within 45° of a side's outward direction
// touches that side, so that a corner driven in at 45° touches the two sides that
// meet there. The front's halves follow from where along the front the points lie.
struct toque {
  bool delante = false, detras = false, izquierda = false, derecha = false;
  bool delante_izquierda = false, delante_derecha = false;
};

toque tocado(const mundo& m) {
  toque r;
  // cos 45°, less a little: a corner driven in at exactly 45° is the two sides.
  const float lado_max = 0.7071f - 0.01f;
  const float tol = 2 * b2_polygonRadius + 0.02f;
  for (const b2ContactEdge* ce = m.robot->GetContactList(); ce; ce = ce->next) {
    b2Contact* c = ce->contact;
    if (!c->IsTouching() || !c->IsEnabled() || c->GetManifold()->pointCount == 0) continue;
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    // The normal points from fixture A to fixture B: turned to point out of the robot.
    b2Vec2 n = c->GetFixtureA()->GetBody() == m.robot ? wm.normal : -wm.normal;
    b2Vec2 local = b2MulT(m.robot->GetTransform().q, n);
    bool delante = local.x >= lado_max;
    r.delante |= delante;
    r.detras |= local.x <= -lado_max;
    r.izquierda |= local.y >= lado_max;
    r.derecha |= local.y <= -lado_max;
    if (!delante) continue;
    for (int i = 0; i < c->GetManifold()->pointCount; ++i) {
      b2Vec2 p = m.robot->GetLocalPoint(wm.points[i]);
      r.delante_izquierda |= p.y >= -tol;
      r.delante_derecha |= p.y <= tol;
    }
  }
  return r;
}

bool lado_tocado(const toque& t, lado_robot lado) {
  switch (lado) {
    case lado_robot::delante_izquierda: return t.delante_izquierda;
    case lado_robot::delante_derecha: return t.delante_derecha;
    case lado_robot::delante: return t.delante;
    case lado_robot::detras: return t.detras;
    case lado_robot::izquierda: return t.izquierda;
    case lado_robot::derecha: return t.derecha;
  }
  return false;
}

// The distance between two stretches (zero where they cross).
double distancia_entre_tramos(punto_mundo a, punto_mundo b, punto_mundo c, punto_mundo e) {
  auto cruz = [](punto_mundo o, punto_mundo p, punto_mundo q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
  double d1 = cruz(c, e, a), d2 = cruz(c, e, b), d3 = cruz(a, b, c), d4 = cruz(a, b, e);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  return std::min({distancia_a_tramo(a, c, e), distancia_a_tramo(b, c, e), distancia_a_tramo(c, a, b),
                   distancia_a_tramo(e, a, b)});
}

// Whether a sensor that went from `p` to `q` within the step passed over a line.
bool sobre_linea(const mundo& m, punto_mundo p, punto_mundo q) {
  for (const linea_mundo& l : m.d.lineas) {
    double r = l.grosor / 2;
    for (std::size_t i = 0; i + 1 < l.puntos.size(); ++i) {
      const punto_mundo &a = l.puntos[i], &b = l.puntos[i + 1];
      // Most stretches of a long track lie far away: their bounding boxes say so cheaply.
      if (std::max(p.x, q.x) < std::min(a.x, b.x) - r || std::min(p.x, q.x) > std::max(a.x, b.x) + r ||
          std::max(p.y, q.y) < std::min(a.y, b.y) - r || std::min(p.y, q.y) > std::max(a.y, b.y) + r)
        continue;
      if (distancia_entre_tramos(p, q, a, b) <= r) return true;
    }
  }
  return false;
}

// The sensors now; a line sensor over the path it swept since the last step, unless
// the robot was put down elsewhere (`barrido` false).
void leer_sensores(mundo& m, bool barrido) {
  const b2Transform& tf = m.robot->GetTransform();
  const toque t = tocado(m);
  m.bajas = 0;
  m.antes.resize(m.d.sensores.size());
  for (std::size_t i = 0; i < m.d.sensores.size(); ++i) {
    const sensor_mundo& s = m.d.sensores[i];
    bool on = false;
    switch (s.tipo) {
      case tipo_sensor::parachoques: on = lado_tocado(t, s.lado); break;
      case tipo_sensor::linea: {
        b2Vec2 p = b2Mul(tf, a_b2(s.x, s.y));
        punto_mundo ahora{p.x * unidad, p.y * unidad};
        on = sobre_linea(m, barrido ? m.antes[i] : ahora, ahora);
        m.antes[i] = ahora;
        break;
      }
      case tipo_sensor::obstaculo: {
        b2Vec2 desde = b2Mul(tf, a_b2(s.x, s.y));
        float a = tf.q.GetAngle() + radianes(s.rumbo);
        b2Vec2 hasta = desde + static_cast<float>(s.distancia / unidad) * b2Vec2(std::cos(a), std::sin(a));
        rayo r;
        r.propio = m.robot;
        m.w.RayCast(&r, desde, hasta);
        dentro q;
        q.propio = m.robot;
        q.p = desde;
        if (!r.tocado) {
          b2AABB caja;
          caja.lowerBound = desde - b2Vec2(0.01f, 0.01f);
          caja.upperBound = desde + b2Vec2(0.01f, 0.01f);
          m.w.QueryAABB(&q, caja);
        }
        on = r.tocado || q.tocado;
        break;
      }
    }
    m.sensores[i] = on;
    if (on) m.bajas |= static_cast<std::uint8_t>(bit_entrada[static_cast<std::size_t>(s.entrada - 1)].mascara);
  }
}

bool todo_quieto(const mundo& m) {
  if (m.ruedas[0] || m.ruedas[1]) return false;
  auto quieto = [](const b2Body* b) {
    return !b->IsAwake() ||
           (b->GetLinearVelocity().LengthSquared() < quieto_lineal * quieto_lineal &&
            std::abs(b->GetAngularVelocity()) < quieto_angular);
  };
  if (!quieto(m.robot)) return false;
  return std::all_of(m.cajas.begin(), m.cajas.end(), quieto);
}

void parar_todo(mundo& m) {
  auto parar = [](b2Body* b) {
    b->SetLinearVelocity(b2Vec2(0, 0));
    b->SetAngularVelocity(0);
  };
  parar(m.robot);
  for (b2Body* c : m.cajas) parar(c);
}

// Which goals hold the robot's centre; one entered (by driving, `llegar`) is noted once.
void mirar_metas(mundo& m, bool llegar) {
  b2Vec2 c = m.robot->GetPosition();
  double x = c.x * unidad, y = c.y * unidad;
  for (std::size_t i = 0; i < m.d.metas.size(); ++i) {
    const rect_mundo& r = m.d.metas[i];
    bool dentro = x >= r.x && x <= r.x + r.ancho && y >= r.y && y <= r.y + r.alto;
    if (llegar && dentro && !m.en_meta[i] && !m.llegado[i]) {
      m.llegado[i] = true;
      m.llegadas.push_back({static_cast<int>(i + 1), m.t});
    }
    m.en_meta[i] = dentro;
  }
}

void paso(mundo& m) {
  traccion(m);
  m.w.Step(segundos_paso, 8, 3);
  mirar_patinado(m);
  // Box2D never wraps a body's angle: a robot that spins for hours would lose precision.
  float a = m.robot->GetAngle();
  if (std::abs(a) > 64 * static_cast<float>(pi)) m.robot->SetTransform(m.robot->GetPosition(), std::remainder(a, 2 * static_cast<float>(pi)));
  m.t += mundo_paso_ns;
  leer_sensores(m, true);
  mirar_metas(m, true);
  if (todo_quieto(m)) {
    parar_todo(m);
    m.quieto = true;
  }
}

// Contacts brought up to date without moving anything, after a body was put down elsewhere.
void asentar(mundo& m, std::int64_t t) {
  parar_todo(m);
  m.w.Step(0, 8, 3);
  leer_sensores(m, false);
  mirar_metas(m, false);
  m.patinando = 0;
  m.quieto = todo_quieto(m);
  m.t = std::max(m.t, t);
}

}  // namespace

void cierre_mundo::operator()(mundo* m) const { delete m; }

mundo_abierto mundo_crear(const descripcion_mundo& d) {
  mundo_abierto m(new mundo);
  m->d = d;
  m->sensores.assign(d.sensores.size(), false);
  m->en_meta.assign(d.metas.size(), false);
  m->llegado.assign(d.metas.size(), false);
  crear_cuerpos(*m);
  asentar(*m, 0);
  return m;
}

const descripcion_mundo& mundo_descripcion(const mundo& m) { return m.d; }

void mundo_fijar_motores(mundo& m, std::uint8_t portb, std::int64_t t) {
  std::array<int, 2> r{rueda(m.d.izquierda, portb), rueda(m.d.derecha, portb)};
  if (r == m.ruedas) return;
  m.ruedas = r;
  if (m.quieto) {
    // A world that stood still starts stepping again from this moment.
    m.quieto = false;
    m.t = std::max(m.t, t);
  }
}

std::int64_t mundo_proximo_paso(const mundo& m) {
  return m.quieto ? std::numeric_limits<std::int64_t>::max() : m.t + mundo_paso_ns;
}

void mundo_avanzar(mundo& m, std::int64_t hasta) {
  while (!m.quieto && m.t + mundo_paso_ns <= hasta) paso(m);
}

std::uint8_t mundo_entradas(const mundo& m) { return m.bajas; }

pose_mundo mundo_robot(const mundo& m) {
  b2Vec2 p = m.robot->GetPosition();
  return {p.x * unidad, p.y * unidad, grados(m.robot->GetAngle())};
}

std::array<int, 2> mundo_ruedas(const mundo& m) { return m.ruedas; }
bool mundo_patina(const mundo& m) { return m.patinando >= pasos_patinando && (m.ruedas[0] || m.ruedas[1]); }

std::vector<llegada_meta> mundo_tomar_metas(mundo& m) { return std::exchange(m.llegadas, {}); }
std::vector<bool> mundo_sensores(const mundo& m) { return m.sensores; }

std::vector<pose_mundo> mundo_cajas(const mundo& m) {
  std::vector<pose_mundo> r;
  for (const b2Body* c : m.cajas) r.push_back({c->GetPosition().x * unidad, c->GetPosition().y * unidad, grados(c->GetAngle())});
  return r;
}

void mundo_mover_robot(mundo& m, const pose_mundo& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.rumbo)) return;
  // Dropped outside the floor, it lands on its edge.
  double x = std::clamp(p.x, 0.0, m.d.ancho), y = std::clamp(p.y, 0.0, m.d.alto);
  m.robot->SetTransform(a_b2(x, y), radianes(std::remainder(p.rumbo, 360.0)));
  asentar(m, m.t);
}

void mundo_reiniciar(mundo& m) {
  m.robot->SetTransform(a_b2(m.d.inicio.x, m.d.inicio.y), radianes(m.d.inicio.rumbo));
  for (std::size_t i = 0; i < m.cajas.size(); ++i) {
    const rect_mundo& r = m.d.cajas[i].r;
    m.cajas[i]->SetTransform(a_b2(r.x + r.ancho / 2, r.y + r.alto / 2), 0);
  }
  // Back at the start, the goals count again.
  m.llegado.assign(m.d.metas.size(), false);
  asentar(m, m.t);
}
