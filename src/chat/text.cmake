# Colour marks and the chat text view.
target_sources(vantor_core PRIVATE ColourText.cpp)
target_sources(vantor_ui PRIVATE ChatTextView.cpp)
