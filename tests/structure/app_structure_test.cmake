# Runs the feature-graph and include checks on made-up inputs: what is allowed passes, each
# kind of fault fails with a message naming it.
cmake_minimum_required(VERSION 3.25)

function(expect_outcome name expect_pass expected_text)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps long messages: compare with the line breaks folded away.
  string(REGEX REPLACE "[ \t\n]+" " " out "${out}")
  if(expect_pass AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected to pass, failed:\n${out}")
  elseif(NOT expect_pass AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected to fail, passed")
  elseif(NOT expect_pass AND NOT out MATCHES "${expected_text}")
    message(FATAL_ERROR "${name}: the failure does not say \"${expected_text}\":\n${out}")
  endif()
  message(STATUS "${name}: as expected")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Feature graphs: each case records its features, in order, and is checked in a fresh process.
set(graphs
  "acyclic|PASS|kv_record_feature(accounts)\nkv_record_feature(projects kv_feature_accounts Qt6::Core)\nkv_record_feature(shell kv_feature_projects)"
  "two-feature cycle|behind it: accounts, projects\\.|kv_record_feature(accounts kv_feature_projects)\nkv_record_feature(projects kv_feature_accounts)"
  "longer cycle|behind it: a, b, c\\.|kv_record_feature(a kv_feature_c)\nkv_record_feature(b kv_feature_a)\nkv_record_feature(c kv_feature_b)\nkv_record_feature(d)"
  "unknown feature|not a feature|kv_record_feature(accounts kv_feature_nowhere)")
foreach(graph IN LISTS graphs)
  string(REPLACE "|" ";" parts "${graph}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  list(GET parts 2 records)
  set(script ${WORK_DIR}/graph.cmake)
  file(WRITE ${script} "cmake_minimum_required(VERSION 3.25)\ninclude(${SOURCE_DIR}/cmake/FeatureGraph.cmake)\n${records}\nkv_check_feature_graph()\n")
  if(expected STREQUAL "PASS")
    expect_outcome("graph ${name}" TRUE "" -P ${script})
  else()
    expect_outcome("graph ${name}" FALSE "${expected}" -P ${script})
  endif()
endforeach()

# Include rules, on a tree whose graph is: shell depends on projects.
set(app ${WORK_DIR}/app)
set(graph_file ${WORK_DIR}/feature_graph.cmake)
file(WRITE ${graph_file}
     "set_property(GLOBAL PROPERTY KV_FEATURES \"accounts;projects;shell\")\n"
     "set_property(GLOBAL PROPERTY KV_FEATURE_DEPENDS_accounts \"\")\n"
     "set_property(GLOBAL PROPERTY KV_FEATURE_DEPENDS_projects \"\")\n"
     "set_property(GLOBAL PROPERTY KV_FEATURE_DEPENDS_shell \"projects\")\n")
file(WRITE ${app}/core/widgets/icon.h "#include \"core/theme/colors.h\"\n#include \"kavisto/engine/engine_api.h\"\n")
file(WRITE ${app}/app_routes/routes.cpp "#include \"features/shell/page.h\"\n#include \"features/accounts/bloc.h\"\n")
file(WRITE ${app}/container/registry.cpp "#include \"features/accounts/bloc.h\"\n")
file(WRITE ${app}/main.cpp "#include \"features/projects/bloc.h\"\n")
file(WRITE ${app}/features/shell/page.cpp "#include \"features/shell/page.h\"\n  #  include <features/projects/bloc.h>\n")
set(check -DAPP_DIR=${app} -DGRAPH_FILE=${graph_file} -DSTAMP=${WORK_DIR}/stamp -P ${SOURCE_DIR}/cmake/CheckAppIncludes.cmake)
expect_outcome("includes in place" TRUE "" ${check})

set(faults
  "core/services/user.h|features/accounts/bloc.h|core never depends on a feature"
  "core/app_routes/routes.cpp|features/shell/page.h|core never depends on a feature"
  "features/projects/list.cpp|features/shell/page.h|feature projects does not depend on shell"
  "features/shell/menu.cpp|features/accounts/bloc.h|feature shell does not depend on accounts"
  "features/accounts/login.cpp|kavisto/engine/engine.h|the app sees only kavisto/engine/engine_api.h")
foreach(fault IN LISTS faults)
  string(REPLACE "|" ";" parts "${fault}")
  list(GET parts 0 place)
  list(GET parts 1 included)
  list(GET parts 2 expected)
  file(WRITE ${app}/${place} "#include \"${included}\"\n")
  expect_outcome("${place} including ${included}" FALSE "${place}: includes ${included}; ${expected}" ${check})
  file(REMOVE ${app}/${place})
endforeach()
