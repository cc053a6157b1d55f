# Warnings are errors in our own code; third-party headers come in as SYSTEM includes.
function(lumora_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Werror)
  # g++ 12's flow analysis reports std::optional<std::string> members as maybe-uninitialized once the
  # sanitizers instrument the code at -O1; those builds exist to check at run time, so the warning
  # stays visible there without failing them. Plain builds keep it an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT LUMORA_SANITIZER STREQUAL "")
    target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
  endif()
endfunction()
