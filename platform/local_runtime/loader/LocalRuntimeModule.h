// Opens model files through the runtime module, loaded at run time so the program neither links
// the runtime nor waits for its build. The module is looked for in lib/ombry beside the program's
// folder: <prefix>/bin/Ombry with <prefix>/lib/ombry/ installed, and build/app/Ombry with
// build/lib/ombry/ in a build folder. A module that is missing, or refused, is looked for again by
// the next open, so a runtime that finishes building is used without a restart; a module once
// accepted stays loaded for the life of the process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/local_runtime/LanguageModel.h"

namespace OmbryLocalLM::LocalRuntimeModule {

// Where this program looks for the module.
std::filesystem::path defaultLocation();

// The model of `file`, opened through the module at `module`. Throws LocalLMFailure:
// processorUnsupported before any module is loaded, runtimeNotBuilt when no module is there,
// runtimeMismatch when it is refused (not loadable, no entry points, another build's key), and what
// the runtime throws for the file.
std::unique_ptr<LanguageModel> openModel(const std::filesystem::path& file,
                                         const std::filesystem::path& module = defaultLocation());

// Why no model can be opened through the module now (the sentence of processorUnsupported,
// runtimeNotBuilt or runtimeMismatch); none when it is loaded or loads. Loads the module when it is
// not yet.
std::optional<std::string> problem(const std::filesystem::path& module = defaultLocation());

}  // namespace OmbryLocalLM::LocalRuntimeModule
