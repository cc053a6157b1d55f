lumora_benchmark(engine_repository_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_repository_bench.cpp
  DEPS vitrail_repository)
lumora_benchmark(engine_enumeration_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_enumeration_bench.cpp
  DEPS vitrail_enumeration lumora_sim lumora_platform_testing)
lumora_benchmark(engine_discovery_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_discovery_bench.cpp
  DEPS vitrail_discovery lumora_sim lumora_platform_testing)
lumora_benchmark(engine_tracker_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_tracker_bench.cpp
  DEPS vitrail_tracker lumora_sim)
