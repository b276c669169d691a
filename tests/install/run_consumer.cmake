# Installs the build into a scratch prefix, configures and builds the consumer
# project against it with find_package(Vandrel), and runs the consumer.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# The test helpers stay with the sources; the package's headers need the
# engine's.
if(EXISTS ${prefix}/include/vandrel/testing)
  message(FATAL_ERROR "test helpers were installed: ${prefix}/include/vandrel/testing")
endif()
if(NOT EXISTS ${prefix}/include/dsp/kvx.h)
  message(FATAL_ERROR "dsp/kvx.h, which vandrel/DspEngine.h includes, was not installed")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
