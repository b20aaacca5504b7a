// The golden scenes of tests/golden/scenes.txt, one a line: a name, then the
// frame renderer's options and TIME:ACTION events; read by the Linux golden
// test and by the Wine test of the Windows build.
#pragma once

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

struct GoldenScene {
  std::string name;
  std::vector<std::string> events;
};

// Printed in test names and failure messages.
inline std::ostream& operator<<(std::ostream& out, const GoldenScene& scene) { return out << scene.name; }

inline std::vector<GoldenScene> ReadGoldenScenes(const std::filesystem::path& path) {
  std::vector<GoldenScene> scenes;
  std::ifstream file(path);
  if (!file) std::cerr << "cannot read the golden scenes in " << path.string() << "\n";
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    GoldenScene scene;
    if (!(words >> scene.name) || scene.name[0] == '#') continue;
    for (std::string event; words >> event;) scene.events.push_back(event);
    scenes.push_back(scene);
  }
  return scenes;
}
