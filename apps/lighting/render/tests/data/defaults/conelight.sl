// A spot light with the usual defaults of its cone, in radians: lit within
// coneangle of the axis from "from" to "to", softened over conedeltaangle
// inside the cone's edge.
light
conelight(
	float intensity = 1;
	color lightcolor = 1;
	point from = point "shader" (0,0,0);
	point to = point "shader" (0,0,1);
	float coneangle = radians(30);
	float conedeltaangle = radians(5);)
{
	uniform vector A = (to - from) / length(to - from);
	illuminate(from, A, coneangle)
		Cl = intensity * lightcolor
			* smoothstep(cos(coneangle), cos(coneangle - conedeltaangle), L.A / length(L)) / (L.L);
}
