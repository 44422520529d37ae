// Writes the LV2 bundle's Turtle files from the filter catalogue, so that
// they describe exactly the plugins and ports the shared object has:
//
//   lv2_turtle_writer BUNDLE_DIR BINARY_NAME
//
// writes BUNDLE_DIR/manifest.ttl (each plugin's URI, binary and data file)
// and BUNDLE_DIR/blockdsp.ttl (the plugins, their ports, units, ranges and
// the latency output). A stereo plugin's audio ports form two port groups,
// the input and the output pair, each a pg:StereoGroup with its ports
// designated pg:left and pg:right: hosts that map a plugin's channels onto
// one multichannel stream (rather than one stream per port) need them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "filter_catalogue.h"

namespace {

using plugins::FilterKind;
using plugins::kFilters;

// LV2 has no class of its own for band-reject filters, so they get the general FilterPlugin.
const char* pluginClass(plugins::Response response) {
  switch (response) {
    case plugins::Response::Lowpass:
      return "lv2:LowpassPlugin";
    case plugins::Response::Highpass:
      return "lv2:HighpassPlugin";
    case plugins::Response::Bandpass:
      return "lv2:BandpassPlugin";
    case plugins::Response::Bandreject:
      return "lv2:FilterPlugin";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new Response has no case.
  return "lv2:FilterPlugin";
}

// A Turtle decimal with the fewest digits that read back as the same
// float, so that a host's bound is exactly the plugin's.
std::string decimal(float value) {
  char text[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*f", digits,
                  static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// The URI of a stereo plugin's group of inputs or outputs.
std::string groupUri(const FilterKind& kind, const char* symbol) {
  return std::string(kind.uri) + "#" + symbol;
}

void audioPort(std::ostream& out, int index, const char* io,
               const std::string& symbol, const std::string& name,
               const std::string& group, const char* side) {
  out << "    [\n"
      << "        a lv2:AudioPort, lv2:" << io << " ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"" << symbol << "\" ;\n";
  if (!group.empty()) {
    out << "        pg:group <" << group << "> ;\n"
        << "        lv2:designation pg:" << side << " ;\n";
  }
  out << "        lv2:name \"" << name << "\"\n"
      << "    ]";
}

// The two groups of a stereo plugin, after the plugin's own description.
void describeGroups(std::ostream& out, const FilterKind& kind) {
  if (kind.channels != 2) return;
  const char* const kGroups[][3] = {{"in", "InputGroup", "Input"},
                                    {"out", "OutputGroup", "Output"}};
  for (const auto& g : kGroups) {
    out << "\n<" << groupUri(kind, g[0]) << ">\n"
        << "    a pg:" << g[1] << ", pg:StereoGroup ;\n"
        << "    lv2:symbol \"" << g[0] << "\" ;\n"
        << "    rdfs:label \"" << g[2] << "\" .\n";
  }
}

void describePlugin(std::ostream& out, const FilterKind& kind) {
  out << "<" << kind.uri << ">\n"
      << "    a lv2:Plugin, " << pluginClass(kind.response)
      << ", doap:Project ;\n"
      << "    doap:name \"" << kind.name << "\" ;\n"
      << "    doap:maintainer [ foaf:name \"blockdsp developers\" ] ;\n"
      << "    doap:license <http://opensource.org/licenses/mit> ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable ;\n";
  if (kind.channels == 2) {
    out << "    pg:mainInput <" << groupUri(kind, "in") << "> ;\n"
        << "    pg:mainOutput <" << groupUri(kind, "out") << "> ;\n";
  }
  out << "    lv2:port\n";
  // The inputs, then the outputs: "in" or "in_left" and "in_right", ...
  struct Direction {
    const char* portClass;
    const char* symbol;
    const char* name;
    int (*port)(const FilterKind&, int);
  };
  const Direction kDirections[] = {
      {"InputPort", "in", "input", plugins::audioInputPort},
      {"OutputPort", "out", "output", plugins::audioOutputPort}};
  static const char* const kSides[] = {"left", "right"};
  static const char* const kSideNames[] = {"Left", "Right"};
  for (const Direction& d : kDirections) {
    for (int channel = 0; channel < kind.channels; ++channel) {
      std::string symbol = d.symbol;
      std::string name = d.name;
      std::string group;
      if (kind.channels == 1) {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
      } else {
        symbol += std::string("_") + kSides[channel];
        name = std::string(kSideNames[channel]) + " " + name;
        group = groupUri(kind, d.symbol);
      }
      audioPort(out, d.port(kind, channel), d.portClass, symbol, name, group,
                kSides[channel]);
      out << " ,\n";
    }
  }
  for (int c = 0; c < kind.controlCount; ++c) {
    const plugins::Control& control = kind.controls[c];
    out << "    [\n"
        << "        a lv2:ControlPort, lv2:InputPort ;\n"
        << "        lv2:index " << plugins::controlPort(kind, c) << " ;\n"
        << "        lv2:symbol \"" << control.symbol << "\" ;\n"
        << "        lv2:name \"" << control.name << "\" ;\n"
        << "        lv2:default " << decimal(control.defaultHz) << " ;\n"
        << "        lv2:minimum "
        << decimal(plugins::declaredMinimumHz(control)) << " ;\n"
        << "        lv2:maximum "
        << decimal(plugins::declaredMaximumHz(control)) << " ;\n"
        << "        units:unit units:hz ;\n"
        << "        lv2:portProperty pprops:logarithmic\n"
        << "    ] ,\n";
  }
  out << "    [\n"
      << "        a lv2:ControlPort, lv2:OutputPort ;\n"
      << "        lv2:index " << plugins::latencyPort(kind) << " ;\n"
      << "        lv2:symbol \"latency\" ;\n"
      << "        lv2:name \"Latency\" ;\n"
      << "        lv2:designation lv2:latency ;\n"
      << "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
      << "        units:unit units:frame\n"
      << "    ] .\n";
  describeGroups(out, kind);
}

bool writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the line endings as written on every platform.
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing flushes the buffered text, so a write error may show only now. A failed open also
  // leaves the stream in a failed state, so the single test below covers opening, writing and
  // closing.
  file.close();
  if (!file) {
    std::cerr << "lv2_turtle_writer: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lv2_turtle_writer BUNDLE_DIR BINARY_NAME\n";
    return 2;
  }
  const std::string bundle = argv[1];
  const std::string binary = argv[2];
  const char* const kDataFile = "blockdsp.ttl";

  std::ostringstream manifest;
  manifest << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  for (const FilterKind& kind : kFilters) {
    manifest << "\n<" << kind.uri << ">\n"
             << "    a lv2:Plugin ;\n"
             << "    lv2:binary <" << binary << "> ;\n"
             << "    rdfs:seeAlso <" << kDataFile << "> .\n";
  }

  std::ostringstream data;
  data << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
       << "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
       << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
       << "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
       << "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
       << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
       << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n";
  for (const FilterKind& kind : kFilters) {
    data << "\n";
    describePlugin(data, kind);
  }

  const bool ok = writeFile(bundle + "/manifest.ttl", manifest.str()) &&
                  writeFile(bundle + "/" + kDataFile, data.str());
  return ok ? 0 : 1;
}
