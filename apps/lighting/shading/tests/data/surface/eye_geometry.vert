struct application_to_vertex
	{
	float4 ___0;
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float4 ___output;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float3 ___eye_position,
			uniform float4x4 model_view_projection)
	{
	vertex_to_fragment OUT;

	float3 Ci=float3(0,0,0);
	float3 E=___eye_position;
	float3 P=IN.___0.rgb;
	float3 I=normalize(P-___eye_position);
	float Oi=1;
	float3 e=E;
	Ci=float3(length(I),0,1);
	OUT.HPOS=mul(model_view_projection,float4(P,1));
	OUT.___output=float4(Ci,Oi);

	return OUT;
	}
