// The largest magnitude the written format holds. A 16-bit float target turns
// anything past 65504 into infinity, and a 32-bit one overflows past its own
// maximum; results are held inside so that later steps never meet infinities.
#if defined(HALF_TARGET)
const float targetLimit = 65504.0;
#else
const float targetLimit = 3.40282347e38;
#endif

vec4 keepFinite(vec4 color)
{
    return clamp(color, vec4(-targetLimit), vec4(targetLimit));
}
