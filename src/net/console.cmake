target_sources(vantor_ui PRIVATE CServerChild.cpp)
