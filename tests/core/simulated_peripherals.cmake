# The core tests with the real Bluetooth drivers connect them to the simulated
# peripherals of the device tests.
set(kr_sim ${dir}/../devices/common)
target_sources(core_tst_coreble PRIVATE
  ${kr_sim}/SimulatedPeripheral.cpp ${kr_sim}/SimulatedPeripheral.h
  ${kr_sim}/SimulatedHeadset.cpp ${kr_sim}/SimulatedHeadset.h
  ${kr_sim}/HeadsetPacketEncoder.cpp ${kr_sim}/HeadsetPacketEncoder.h)
target_include_directories(core_tst_coreble PRIVATE ${kr_sim})
