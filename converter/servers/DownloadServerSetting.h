#pragma once
// The download server that kits and client packages come from is a setting
// (THttpSettings, the maker's server by default). A deployment, or the demo
// with its own server, names another one in the program's environment:
//   TOVAN_DOWNLOAD_HOST     "host" or "host:port"
//   TOVAN_DOWNLOAD_CA       PEM file of the roots its certificate must chain to
//   TOVAN_DOWNLOAD_ADDRESS  the IP address the host name stands for
// The connection is verified as always; the CA file only says whom to trust.
#include <string>

// Applies what the environment names; false, logged and nothing changed,
// when a value is malformed. Nothing set: true, nothing changed.
bool ApplyDownloadServerEnvironment();
