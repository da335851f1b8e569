# ombry_node_packages(<target> <source> <dest>): a target that installs the node packages of
# <source>'s lock file into <dest> (a folder of the build) with npm ci, beside a copy of
# <source>'s scripts, so the tests and benchmarks that run those scripts find them there. It runs
# again when the lock file, the package list or a script changes (scripts/install-node-packages).
function(ombry_node_packages target source dest)
    file(GLOB scripts CONFIGURE_DEPENDS "${source}/*.mjs")
    set(stamp "${dest}.installed")
    set(installer "${PROJECT_SOURCE_DIR}/scripts/install-node-packages")
    add_custom_command(OUTPUT "${stamp}"
                       COMMAND "${installer}" "${source}" "${dest}" "${stamp}"
                       DEPENDS "${source}/package-lock.json" "${source}/package.json" ${scripts}
                               "${installer}"
                       COMMENT "Installing the node packages of ${source}"
                       VERBATIM)
    add_custom_target(${target} DEPENDS "${stamp}")
endfunction()
