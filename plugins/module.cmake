# wf_add_module(name SOURCES files... LIBS libraries...): a module of plugins/, loaded on first
# use by ModuleLibrary (app/platform/module_library.h) and never linked. It sits beside the
# application library in the build tree, where the loader looks, and beside the executable
# when installed.
include(GNUInstallDirs)
function(wf_add_module name)
  cmake_parse_arguments(MODULE "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${MODULE_SOURCES})
  target_link_libraries(${name} PRIVATE wrenfold_app ${MODULE_LIBS})
  target_compile_options(${name} PRIVATE ${WF_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:wrenfold_app>"
    BUILD_RPATH "$<TARGET_FILE_DIR:wrenfold_app>")
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
