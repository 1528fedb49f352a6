# Compiles every file below resources/ (but this folder's own code) into a table of
# named byte arrays, looked up at run time by resources/resource_data.h.
file(GLOB_RECURSE DAUBERY_RESOURCE_FILES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/data/*)
set(DAUBERY_RESOURCE_CPP ${CMAKE_BINARY_DIR}/generated/resource_table.cpp)
add_custom_command(
    OUTPUT ${DAUBERY_RESOURCE_CPP}
    COMMAND ${CMAKE_COMMAND} -DOUT=${DAUBERY_RESOURCE_CPP}
            -DROOT=${CMAKE_SOURCE_DIR}/resources/data
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
    DEPENDS ${DAUBERY_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_resources.cmake
    COMMENT "Embedding resources")
file(GLOB DAUBERY_RESOURCE_CODE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.cpp)
set(DAUBERY_RESOURCE_SOURCES ${DAUBERY_RESOURCE_CPP} ${DAUBERY_RESOURCE_CODE})
