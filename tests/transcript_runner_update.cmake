# Spoils a copy of one transcript and runs the transcript runner on it: the
# check must name every spoiled part, and --update must bring the copy back
# to the original from the program's own output.
#
#   cmake -DRUNNER=... [-DEMULATOR=...] -DPROGRAM=... -DTRANSCRIPTS=... -DNAME=... -DSCRATCH=... -P transcript_runner_update.cmake
#
# The transcript must load a file from NAME.files and expect worked.net
# (unchanged) and again.net (written by the program) in NAME.expect/.

function(run_runner result_var output_var)
  execute_process(COMMAND ${EMULATOR} ${RUNNER} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(JOIN " " arguments ${ARGN})
  message(STATUS "transcript_runner ${arguments}: ${result}\n${output}")
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the runner did not say \"${text}\"")
  endif()
endfunction()

function(expect_same copy original)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${copy} ${original} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${copy} is not the same as ${original}")
  endif()
endfunction()

set(original ${TRANSCRIPTS}/${NAME})
set(copy ${SCRATCH}/${NAME})
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${original}.in ${original}.out ${original}.status ${original}.files ${original}.expect
     DESTINATION ${SCRATCH})

# A name that is not a transcript is an error, not an empty pass.
run_runner(result output ${PROGRAM} ${SCRATCH} no_such_transcript)
if(result EQUAL 0)
  message(FATAL_ERROR "a missing transcript passed")
endif()

file(APPEND ${copy}.out "a line the program never printed\n")
file(WRITE ${copy}.status "3\n")
file(WRITE ${copy}.expect/worked.net "stale\n")
file(WRITE ${copy}.expect/never-written "x\n")
file(REMOVE ${copy}.expect/again.net)

run_runner(result output ${PROGRAM} ${SCRATCH} ${NAME})
if(result EQUAL 0)
  message(FATAL_ERROR "the spoiled transcript passed")
endif()
expect_in("${output}" "output differs at")
expect_in("${output}" "exit status 0, expected 3")
expect_in("${output}" "file worked.net differs")
expect_in("${output}" "file never-written was not written")

run_runner(result output --update ${PROGRAM} ${SCRATCH} ${NAME})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "--update failed")
endif()
expect_in("${output}" "update ${NAME}")
expect_in("${output}" "removed ${NAME}.expect/never-written")
expect_in("${output}" "the program also wrote again.net")
expect_same(${copy}.out ${original}.out)
expect_same(${copy}.status ${original}.status)
expect_same(${copy}.expect/worked.net ${original}.expect/worked.net)
if(EXISTS ${copy}.expect/never-written OR EXISTS ${copy}.expect/again.net)
  message(FATAL_ERROR "--update left never-written or added again.net in ${NAME}.expect/")
endif()

# With the file it only named put back, the copy is the original again.
file(COPY ${original}.expect/again.net DESTINATION ${copy}.expect)
run_runner(result output ${PROGRAM} ${SCRATCH} ${NAME})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the updated transcript does not pass")
endif()
run_runner(result output --update ${PROGRAM} ${SCRATCH} ${NAME})
expect_in("${output}" "same   ${NAME}")
file(REMOVE_RECURSE ${SCRATCH})
