#pragma once
// Whether the application's display draws through a graphics device. A
// browser engine on a display without one (Xvfb, a VNC server, the offscreen
// platform) cannot use the GPU and must draw in software.

// The application's display has no direct rendering: under X11 the server
// offers neither DRI3 nor DRI2 (Xvfb has neither); offscreen and minimal
// platforms never have it. Needs the QGuiApplication.
bool DisplayRendersInSoftware();
