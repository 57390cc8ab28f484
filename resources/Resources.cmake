# Pictures, skins and other files carried inside the program.
file(GLOB_RECURSE VADEV_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/skins/*)
if(VADEV_RESOURCE_FILES)
    qt_add_resources(vadev_gui "vadev_resources"
        PREFIX "/"
        BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources
        FILES ${VADEV_RESOURCE_FILES})
endif()

# The swap program, built first, travels inside the program as the resource ":/UPSWAP/UPSWAP".
set(VADEV_UPSWAP_QRC ${CMAKE_CURRENT_BINARY_DIR}/upswap/upswap.qrc)
set(VADEV_UPSWAP_CPP ${CMAKE_CURRENT_BINARY_DIR}/upswap/qrc_upswap.cpp)
file(GENERATE OUTPUT ${VADEV_UPSWAP_QRC} CONTENT
    "<RCC><qresource prefix=\"/UPSWAP\"><file alias=\"UPSWAP\">$<TARGET_FILE:Upgrader3></file></qresource></RCC>\n")
add_custom_command(OUTPUT ${VADEV_UPSWAP_CPP}
    COMMAND Qt6::rcc --name upswap --output ${VADEV_UPSWAP_CPP} ${VADEV_UPSWAP_QRC}
    DEPENDS ${VADEV_UPSWAP_QRC} Upgrader3
    COMMENT "Embedding the swap program")
set_source_files_properties(${VADEV_UPSWAP_CPP} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
target_sources(vadev_base PRIVATE ${VADEV_UPSWAP_CPP})
