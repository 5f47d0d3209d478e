# The targets whose own compile commands make up what a program holds: the given targets and every
# library they link, directly or through other libraries. Interface and imported libraries
# compile nothing of their own (an interface library's sources are compiled by the target that
# links it), so they are followed but not listed. Only targets named plainly or through
# $<LINK_ONLY:...> are followed: no target links its code through another generator expression.
function(kelvara_compiled_targets_linked_into result_var)
    set(listed "")
    set(visited "")
    set(pending ${ARGN})

    while(pending)
        list(POP_FRONT pending name)
        string(REGEX REPLACE "^\\$<LINK_ONLY:([^<>]+)>$" "\\1" name "${name}")
        if(NOT TARGET "${name}")
            continue()
        endif()

        get_target_property(aliased ${name} ALIASED_TARGET)
        if(aliased)
            set(name ${aliased})
        endif()
        if(name IN_LIST visited)
            continue()
        endif()
        list(APPEND visited ${name})

        get_target_property(type ${name} TYPE)
        get_target_property(imported ${name} IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND listed ${name})
            get_target_property(links ${name} LINK_LIBRARIES)
            if(links)
                list(APPEND pending ${links})
            endif()
        endif()

        get_target_property(interface_links ${name} INTERFACE_LINK_LIBRARIES)
        if(interface_links)
            list(APPEND pending ${interface_links})
        endif()
    endwhile()

    set(${result_var} ${listed} PARENT_SCOPE)
endfunction()
