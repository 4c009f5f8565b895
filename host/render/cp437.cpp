// placeholder until the renderers land
namespace pc {}
