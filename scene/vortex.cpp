/*
 * Draws the vortex: a textured funnel of concentric bands, smoke sprites and a black sphere at the
 * funnel's tip. DrawVortex advances the particles, then draws the three in that order, switching
 * GL state between them. DrawFunnel returns the height of its innermost edge, which is where the
 * sphere goes. Radial positions run from -1 at the rim to 0 at the axis. The camera angles must
 * already be set for the frame.
 */
#include "scene/vortex.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "resources/textures.h"
#include "scene/particles.h"
#include "scene/view.h"
#include "sim/oscillators.h"
#include "sim/random.h"
#include "sim/settings.h"
#include "state/frame.h"

float funnelTexScroll = 0.0f;

namespace {
constexpr int kPulseSlot = 16;
constexpr double kPulseRate = 14.0;
constexpr int kTintFirstSlot = 13;
constexpr double kTintRate = 16.0;
constexpr double kTintScale = 0.6;
constexpr double kTintOffset = 0.4;
constexpr double kSpawnsPerSecond = 5.0;
constexpr double kSpawnLowest = 0.2;
constexpr double kSpawnDepthSpread = 0.1;
constexpr double kLiftPerSecond = 3.0;
constexpr double kFunnelBaseHeight = 0.008;
constexpr double kFunnelSteepness = 6.0;
constexpr double kFunnelDegreesPerPhase = -20.0;
constexpr float kScrollPerSecond = 0.005f;
constexpr float kScrollWholeTurns = 8.0f;
constexpr double kCoreRadiusFactor = 0.125;
constexpr int kCoreSlices = 15;
constexpr int kCoreStacks = 15;
constexpr float kFunnelAlphaCut = 0.1f;
constexpr float kParticleAlphaCut = 0.05f;
constexpr int kRandomTintOption = 2;

void MaybeSpawnParticle() {
  const double r = RandomUnit(1.0);
  // The chance scales with the frame time: at 0.02 seconds and speed 1 it is 5 * 0.02 = 0.1 per
  // frame, about five spawns a second. A call adds one particle at most, so the rate cannot pass
  // one per frame.
  if (!(r < kSpawnsPerSecond * frameDt * simSettings.lightRotateSpeed)) return;
  // SpawnParticle reads pullFactor for the velocity, so it is set first. Half of it is the ring
  // radius, which therefore equals objectSize, the radius of the funnel's rim.
  particleSystem.pullFactor = 2.0f * simSettings.objectSize;
  const double a = RandomUnit(kTwoPi);
  const double ringRadius = particleSystem.pullFactor * 0.5;
  const float x = static_cast<float>(std::cos(a) * ringRadius);
  const float y = static_cast<float>(-(RandomUnit(kSpawnDepthSpread) + kSpawnLowest));
  const float z = static_cast<float>(std::sin(a) * ringRadius);
  particleSystem.SpawnParticle(x, y, z, timeSec, simSettings.mainSpeed);
}

// c runs from 0 at the rim to 1 at the axis. At pulse 1 the height climbs from 0.008 through about
// 0.16 at c = 0.5 to about 3.23 at the axis.
double FunnelHeightAt(double c, double pulse) {
  return kFunnelBaseHeight * std::exp(kFunnelSteepness * c) * pulse;
}

struct BandColour {
  float r, g, b;
};

BandColour CurrentBandColour() {
  if (simSettings.textureOption != kRandomTintOption) return {1.0f, 1.0f, 1.0f};
  auto tint = [](int slot) {
    return static_cast<float>(SampleOscillator(slot, kTintRate, kTintScale, kTintOffset));
  };
  return {tint(kTintFirstSlot), tint(kTintFirstSlot + 1), tint(kTintFirstSlot + 2)};
}

// Alpha of an edge: a cosine ramp from the rim to half-way in, then flat.
float EdgeAlpha(float radial, float fade) {
  // A radial of -1 gives 0 and -0.75 gives 0.5; from -0.5 inwards the cap holds it at 1.
  const float v = std::min(2.0f * (radial + 1.0f), 1.0f);
  return std::min(CosineBlend(0.0f, 1.0f, v) * fade, 1.0f);
}

void EmitBandVertex(const BandColour& colour, float alpha, float u, float radial, float height,
                    float cosTheta, float sinTheta) {
  glColor4f(colour.r * alpha, colour.g * alpha, colour.b * alpha, alpha);
  // The scroll enters the two coordinates with opposite signs, so the picture slides diagonally,
  // around the funnel and along it at once.
  glTexCoord2f(u - funnelTexScroll, u - height + funnelTexScroll);
  // With radial negative the vertex lies opposite theta. That is a half turn of the whole ring, so
  // the winding that face culling depends on is unchanged.
  const float radius = simSettings.objectSize * radial;
  glVertex3f(radius * cosTheta, height, radius * sinTheta);
}

void EmitSphereVertex(double radius, int row, int column, double latitudeStep,
                      double longitudeStep, int slices, int stacks, double sScale,
                      double tScale, double sOffset, double tOffset) {
  const double phi = row * latitudeStep;
  // The closing column -1 sits where column slices - 1 does, though its
  // texture coordinate keeps -1.
  const int longitudeColumn = column < 0 ? slices - 1 : column;
  const double lambda = longitudeColumn * longitudeStep;
  const double nx = std::sin(phi) * std::sin(lambda);
  const double ny = std::cos(phi);
  const double nz = std::sin(phi) * std::cos(lambda);
  glNormal3d(nx, ny, nz);
  glTexCoord2d(column * sScale / slices + sOffset, row * tScale / stacks + tOffset);
  glVertex3d(radius * nx, radius * ny, radius * nz);
}
}  // namespace

void DrawVortex() {
  MaybeSpawnParticle();
  // UpdateParticles adds liftStep once per call, so the frame time is multiplied in here, before
  // that call.
  particleSystem.liftStep = static_cast<float>(
      SampleOscillator(kPulseSlot, kPulseRate, 0.8, 0.2) * frameDt * kLiftPerSecond);
  particleSystem.UpdateParticles(timeSec, frameDt, simSettings.mainSpeed);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glEnable(GL_ALPHA_TEST);
  // Fragments that fail the alpha test write no depth either, so the faint rim cannot hide sprites
  // drawn behind it afterwards.
  glAlphaFunc(GL_GREATER, kFunnelAlphaCut);
  glCullFace(GL_FRONT);
  const float tipHeight = DrawFunnel();
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glAlphaFunc(GL_GREATER, kParticleAlphaCut);

  particleSystem.DrawParticles(simSettings.objectSize, fadeLevel,
                               static_cast<float>(cameraAngleX),
                               static_cast<float>(cameraAngleY),
                               static_cast<float>(cameraAngleZ), timeSec);

  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glDisable(GL_BLEND);
  // The sphere comes out solid black because blending is now off and DrawParticles has left
  // texturing off.
  glColor3f(0.0f, 0.0f, 0.0f);
  glPushMatrix();
  glTranslatef(0.0f, tipHeight, 0.0f);
  // Uses the same slot and rate as the funnel's pulse, so the core's size and the funnel's height
  // change together.
  const double coreRadius = SampleOscillator(kPulseSlot, kPulseRate, 1.0, 0.1) *
                            simSettings.objectSize * kCoreRadiusFactor;
  DrawSphere(coreRadius, kCoreSlices, kCoreStacks, 1.0, 1.0, 0.0, 0.0);
  glPopMatrix();
  glDisable(GL_DEPTH_TEST);
}

float DrawFunnel() {
  glPushMatrix();
  glRotatef(static_cast<float>(kFunnelDegreesPerPhase * phase[0]), 0.0f, 1.0f, 0.0f);
  const double pulse = SampleOscillator(kPulseSlot, kPulseRate, 1.0, 0.0);
  const int bands = simSettings.tessellation;
  float innerHeight = 0.0f;
  for (int b = 0; b < bands; ++b) {
    // With 4 bands, band 0 spans c from 0 to 0.25, which is radial -1 to -0.75; the last band ends
    // at c = 1, radial 0, closing the funnel to a point.
    const float c0 = static_cast<float>(b) / bands;
    const float c1 = static_cast<float>(b + 1) / bands;
    const float outerHeight = static_cast<float>(FunnelHeightAt(c0, pulse));
    innerHeight = static_cast<float>(FunnelHeightAt(c1, pulse));
    DrawFunnelBand(c0 - 1.0f, c1 - 1.0f, outerHeight, innerHeight, fadeLevel);
  }
  glPopMatrix();
  return innerHeight;
}

void DrawFunnelBand(float outerRadial, float innerRadial, float outerHeight, float innerHeight,
                    float fade) {
  // Runs once per band, so a frame advances the scroll as many times as there are bands: 20 bands
  // at 0.02 seconds and speed 1 add 20 * 0.02 * 0.005 = 0.002.
  funnelTexScroll += frameDt * kScrollPerSecond * simSettings.mainSpeed;
  // The texture repeats, so whole turns of the scroll change nothing; dropping
  // them keeps the float fine enough to go on moving for hours and days.
  if (funnelTexScroll >= kScrollWholeTurns) funnelTexScroll -= std::floor(funnelTexScroll);
  const BandColour colour = CurrentBandColour();
  // With textures switched off the bands keep their colours and alphas and
  // only lose the picture.
  const bool textured = simSettings.texturesOn != 0;
  glBindTexture(GL_TEXTURE_2D, textureTable[kFunnelFirstSlot + simSettings.textureOption]);
  if (textured) glEnable(GL_TEXTURE_2D);
  glBegin(GL_TRIANGLE_STRIP);
  const int columns = simSettings.tessellation;
  const float delta = static_cast<float>(kTwoPi / columns);
  const float outerAlpha = EdgeAlpha(outerRadial, fade);
  const float innerAlpha = EdgeAlpha(innerRadial, fade);
  // The extra column returns to the first angle with u at 1 instead of 0, which closes the ring
  // without running the texture backwards across the last column.
  for (int i = 0; i <= columns; ++i) {
    const float theta = i * delta;
    const float u = static_cast<float>(theta / kTwoPi);
    const float cosTheta = std::cos(theta);
    const float sinTheta = std::sin(theta);
    EmitBandVertex(colour, outerAlpha, u, outerRadial, outerHeight, cosTheta, sinTheta);
    EmitBandVertex(colour, innerAlpha, u, innerRadial, innerHeight, cosTheta, sinTheta);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void DrawSphere(double radius, int slices, int stacks, double sScale, double tScale,
                double sOffset, double tOffset) {
  const double longitudeStep = kTwoPi / slices;
  // stacks counts the rows of vertices, both poles included, so 15 give 14 strips of pi / 14 each;
  // fewer than 2 draw nothing.
  const double latitudeStep = kPi / (stacks - 1);
  for (int j = 0; j < stacks - 1; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = slices - 1; k >= -1; --k) {
      EmitSphereVertex(radius, j + 1, k, latitudeStep, longitudeStep, slices, stacks, sScale,
                       tScale, sOffset, tOffset);
      EmitSphereVertex(radius, j, k, latitudeStep, longitudeStep, slices, stacks, sScale,
                       tScale, sOffset, tOffset);
    }
    glEnd();
  }
}
