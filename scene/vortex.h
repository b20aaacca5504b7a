/*
 * DrawVortex draws the whole vortex, calling DrawFunnel, which draws its bands through
 * DrawFunnelBand, and then DrawSphere.
 */
#pragma once

extern float funnelTexScroll;

void DrawVortex();
float DrawFunnel();
void DrawFunnelBand(float outerRadial, float innerRadial, float outerHeight, float innerHeight,
                    float fade);
void DrawSphere(double radius, int slices, int stacks, double sScale, double tScale,
                double sOffset, double tOffset);
