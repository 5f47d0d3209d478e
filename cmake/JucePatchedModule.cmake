# The build mends a few faults of the installed JUCE 7.0.5 in copies of its modules, made in the
# build folder; the targets then compile the copy's sources instead of the installed ones.

# Copies the installed module (juce_graphics, ...) to <build>/juce-patched anew and sets
# copy_var to the copy's folder.
function(kelvara_copy_juce_module module copy_var)
    get_target_property(module_path ${module} INTERFACE_JUCE_MODULE_PATH)
    set(patched_parent "${CMAKE_BINARY_DIR}/juce-patched")

    file(REMOVE_RECURSE "${patched_parent}/${module}")
    file(COPY "${module_path}/${module}" DESTINATION "${patched_parent}")
    set(${copy_var} "${patched_parent}/${module}" PARENT_SCOPE)
endfunction()

# Makes every target that links the module compile the sources of its copy.
function(kelvara_build_juce_module_from_copy module)
    get_target_property(module_path ${module} INTERFACE_JUCE_MODULE_PATH)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${module_path}/${module}/" "${CMAKE_BINARY_DIR}/juce-patched/${module}/")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# Replaces `before` by `after` in the variable named text_var. A text that does not hold `before`
# exactly `expected_count` times ("any" for one or more) stops the configure step with `failure`,
# so that a JUCE whose text differs is never built unpatched.
function(kelvara_replace_checked text_var before after expected_count failure)
    string(FIND "${${text_var}}" "${before}" first)
    string(FIND "${${text_var}}" "${before}" last REVERSE)

    if(first EQUAL -1 OR (expected_count STREQUAL "1" AND NOT first EQUAL last))
        message(FATAL_ERROR "${failure}")
    endif()

    string(REPLACE "${before}" "${after}" replaced "${${text_var}}")
    set(${text_var} "${replaced}" PARENT_SCOPE)
endfunction()
