# The reserve display kit's views (included from app/core/reserves/CMakeLists.txt): sheet parts,
# detail body, client and pet sections, cards, workspace, reschedule, result fields, staff
# pieces, zone and size editors. They join brivel_core_reserves_widgets.
set(_brivel_reserve_display_dir ${CMAKE_CURRENT_LIST_DIR})
set(_brivel_reserve_display_sources)
foreach(_name IN ITEMS reserve_network_image reserve_sheet_parts reserve_display_layout reserve_packages_section
                       reserve_detail_cards reserve_detail_body reserve_client_pet_sections reserve_reschedule_button
                       reserve_workspace reservation_card app_zone_section result_sheet_widgets staff_pieces)
  list(APPEND _brivel_reserve_display_sources ${_brivel_reserve_display_dir}/${_name}.cpp ${_brivel_reserve_display_dir}/${_name}.h)
endforeach()
set(_brivel_reserve_display_deps brivel_core_reserves brivel_core_presentation_widgets brivel_core_widgets
    brivel_core_presentation brivel_core_map brivel_core_motion brivel_core_theme brivel_core_design brivel_core_network
    brivel_core_platform brivel_core_utils Qt6::Widgets QCoro6::Core)
if(TARGET brivel_core_reserves_widgets)
  target_sources(brivel_core_reserves_widgets PRIVATE ${_brivel_reserve_display_sources})
  target_link_libraries(brivel_core_reserves_widgets PUBLIC ${_brivel_reserve_display_deps})
else()
  brivel_library(brivel_core_reserves_widgets APP
    SOURCES ${_brivel_reserve_display_sources}
    DEPS ${_brivel_reserve_display_deps})
endif()
