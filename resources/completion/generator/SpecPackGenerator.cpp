// Builds the completion pack from the specification files of a folder. Each file <key>.json
// holds {"commands": [names...], "spec": <SpecNode JSON>}; the key names the specification.
// Usage: ombry-spec-pack <specs folder> <output pack>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/completion/SpecPackWriter.h"

namespace fs = std::filesystem;
using OmbryLibrary::SpecPackWriter::Specification;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ombry-spec-pack <specs folder> <output pack>\n";
        return 2;
    }
    try {
        std::map<std::string, Specification> specifications;
        for (const auto& entry : fs::directory_iterator(argv[1])) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream file(entry.path());
            const auto document = nlohmann::json::parse(file);
            Specification specification;
            specification.commands = document.at("commands").get<std::vector<std::string>>();
            specification.json = document.at("spec").dump();
            specifications.emplace(entry.path().stem().string(), std::move(specification));
        }
        const auto bytes =
            OmbryLibrary::SpecPackWriter::pack(specifications, "ombry: resources/completion/specs",
                                               "in-tree", "same as the Ombry source tree");
        const fs::path output = argv[2];
        fs::create_directories(output.parent_path());
        const fs::path temporary = output.string() + ".partial";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        fs::rename(temporary, output);
    } catch (const std::exception& failure) {
        std::cerr << "ombry-spec-pack: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
