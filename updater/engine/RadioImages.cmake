# The two radio-module images compiled into the updater: a generator writes them as update files
# into the build folder, and JUCE's binary-data tool turns them into the RadioImages namespace
# (RadioImages::RadioImageA_fwu, RadioImages::RadioImageB_fwu).
add_executable(vant_radio_image_generator generator/RadioImageGenerator.cpp)
target_include_directories(vant_radio_image_generator PRIVATE ${PROJECT_SOURCE_DIR}/sim/include)
vant_warnings(vant_radio_image_generator)

set(radio_image_folder ${CMAKE_CURRENT_BINARY_DIR}/radio_images)
set(radio_images ${radio_image_folder}/RadioImageA.fwu ${radio_image_folder}/RadioImageB.fwu)
set(radio_image_code_folder ${CMAKE_CURRENT_BINARY_DIR}/radio_images_code)
set(radio_image_code
    ${radio_image_code_folder}/BinaryData1.cpp
    ${radio_image_code_folder}/BinaryData2.cpp
    ${radio_image_code_folder}/RadioImages.h)
file(MAKE_DIRECTORY ${radio_image_folder} ${radio_image_code_folder})
list(JOIN radio_images "\n" radio_image_list)
file(WRITE ${radio_image_folder}/input_file_list "${radio_image_list}\n")

add_custom_command(OUTPUT ${radio_images}
    COMMAND vant_radio_image_generator ${radio_image_folder}
    DEPENDS vant_radio_image_generator
    COMMENT "Generating the radio-module images"
    VERBATIM)
add_custom_command(OUTPUT ${radio_image_code}
    COMMAND juce::juceaide binarydata RadioImages RadioImages.h
        ${radio_image_code_folder} ${radio_image_folder}/input_file_list
    DEPENDS ${radio_images} ${radio_image_folder}/input_file_list
    VERBATIM)
add_library(vant_radio_images STATIC ${radio_image_code})
target_include_directories(vant_radio_images INTERFACE ${radio_image_code_folder})
set_target_properties(vant_radio_images PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
